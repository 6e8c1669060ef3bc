#pragma once

#include "widget/kit/app_dialog.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace trevalo {

// A text to hand on, with the subject of a message that carries it and the
// title of the place where it is offered.
struct SharedText {
    QString title;
    QString subject;
    QString text;

    bool operator==(const SharedText &) const = default;
};

// Where shared texts go: the share dialog until a test hands in another.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual void share(QWidget *context, SharedText shared) = 0;
};

ShareService &shareService();
// Replaces it; null goes back to the dialog.
void setShareService(std::shared_ptr<ShareService> service);
// Shares through the one in force.
void shareText(QWidget *context, SharedText shared);

// "mailto:?subject=...&body=...", each value percent-encoded on its own.
QUrl mailtoLink(const QString &subject, const QString &body);

// The title, the subject and the text, with "Copy" (to the clipboard) and
// "Email" (the mailto: link through the link opener); either closes it.
class ShareDialog : public AppDialog {
    Q_OBJECT
public:
    ShareDialog(QWidget *context, SharedText shared);

    const SharedText &shared() const { return shared_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *mailButton() const { return mail_; }

private:
    SharedText shared_;
    QPushButton *copy_;
    QPushButton *mail_;
};

} // namespace trevalo
