#pragma once

#include "widget/kit/app_dialog.h"

#include <QPointer>

class QWidget;

namespace trevalo {



// Closes its progress dialog when it goes out of scope, so the dialog goes
// away on every path out of the caller, errors included.
class [[nodiscard]] LoadingDialogGuard {
public:
    explicit LoadingDialogGuard(AppDialog *dialog) : dialog_(dialog) {}
    LoadingDialogGuard(LoadingDialogGuard &&other) noexcept : dialog_(std::move(other.dialog_)) { other.dialog_.clear(); }
    LoadingDialogGuard &operator=(LoadingDialogGuard &&other) noexcept;
    LoadingDialogGuard(const LoadingDialogGuard &) = delete;
    LoadingDialogGuard &operator=(const LoadingDialogGuard &) = delete;
    ~LoadingDialogGuard() { close(); }

    // Closes the dialog now; later calls do nothing.
    void close();
    AppDialog *dialog() const { return dialog_; }

private:
    QPointer<AppDialog> dialog_;
};

// Shows the blocking progress dialog: a progress circle that neither Escape,
// the window's close request nor a click beside it dismisses. It stays until
// the returned guard closes it.
LoadingDialogGuard loadingDialog(QWidget *context);

} // namespace trevalo
