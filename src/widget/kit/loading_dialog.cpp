/*
 * Opens a small AppDialog holding only a progress circle and hands it to a move-only guard, whose
 * close() ends it with result 0.
 */
#include "widget/kit/loading_dialog.h"

#include "widget/kit/app_dialog.h"
#include "widget/kit/circular_progress.h"

#include <QLayout>

namespace trevalo {

LoadingDialogGuard &LoadingDialogGuard::operator=(LoadingDialogGuard &&other) noexcept
{
    if (this != &other) {
        // The dialog held so far is ended first; overwriting the pointer alone would leave it open
        // with no guard to close it.
        close();
        dialog_ = std::move(other.dialog_);
        other.dialog_.clear();
    }
    return *this;
}

void LoadingDialogGuard::close()
{
    if (dialog_)
        dialog_->done(0);
    dialog_.clear();
}

LoadingDialogGuard loadingDialog(QWidget *context)
{
    auto *dialog = new AppDialog(context);
    dialog->setObjectName(QStringLiteral("loadingDialog"));
    dialog->setDismissible(false);
    dialog->setMaximumDialogWidth(96);
    auto *progress = new CircularProgress(dialog, 40);
    dialog->addContent(progress);
    dialog->layout()->setAlignment(progress, Qt::AlignCenter);
    dialog->open();
    return LoadingDialogGuard(dialog);
}

} // namespace trevalo
