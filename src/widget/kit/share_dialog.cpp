/*
 * Hands a text to whichever share service is in force; the default one opens a dialog that offers
 * copying and mailing. The service sits in one shared pointer, made at first use, which
 * setShareService replaces in place. The dialog prepares the copied text and the mail link while
 * it is built, so its click handlers need nothing from its members.
 */
#include "widget/kit/share_dialog.h"

#include "controller/link_opener.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace trevalo {

namespace {

class DialogShareService final : public ShareService {
public:
    void share(QWidget *context, SharedText shared) override
    {
        auto *dialog = new ShareDialog(context, std::move(shared));
        dialog->open();
    }
};

std::shared_ptr<ShareService> &current()
{
    static std::shared_ptr<ShareService> service = std::make_shared<DialogShareService>();
    return service;
}

} // namespace

ShareService &shareService()
{
    // The caller gets no share in the ownership: replacing the service may destroy the object
    // behind this reference. shareText holds its own pointer for that reason.
    return *current();
}

void setShareService(std::shared_ptr<ShareService> service)
{
    current() = service ? std::move(service) : std::make_shared<DialogShareService>();
}

void shareText(QWidget *context, SharedText shared)
{
    // Kept alive while it runs, should it be replaced meanwhile.
    std::shared_ptr<ShareService> service = current();
    service->share(context, std::move(shared));
}

QUrl mailtoLink(const QString &subject, const QString &body)
{
    // Mail wants its line breaks as CR LF.
    QString lines = body;
    // Reduced to bare LF first, so that an existing CR LF does not become CR CR LF: "a\r\nb\nc"
    // ends as "a\r\nb\r\nc".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\n', QStringLiteral("\r\n"));
    // Encoding each value by itself keeps an "&" in the text, as %26, from starting a new field; a
    // line break becomes %0D%0A.
    const QByteArray link = "mailto:?subject=" + QUrl::toPercentEncoding(subject) +
                            "&body=" + QUrl::toPercentEncoding(lines);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

// The base is built before shared_, so the title is read before the text is moved from.
ShareDialog::ShareDialog(QWidget *context, SharedText shared) : AppDialog(context, shared.title), shared_(std::move(shared))
{
    setObjectName(QStringLiteral("shareDialog"));
    const S &s = S::current();
    auto *subject = new QLabel(shared_.subject, this);
    subject->setObjectName(QStringLiteral("shareSubject"));
    // Plain text shows any markup in the shared text as typed; the text label below does the same.
    subject->setTextFormat(Qt::PlainText);
    subject->setWordWrap(true);
    subject->setProperty(style::kRole, "titleMedium");
    subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addContent(subject);
    auto *text = new QLabel(shared_.text, this);
    text->setObjectName(QStringLiteral("shareText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setProperty(style::kRole, "bodyLarge");
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addContent(text, 1);

    const QList<QPushButton *> buttons =
        addButtonRow({{s.buttonCopy(), "outlined", QDialog::Accepted}, {s.socialMailLabel(), nullptr, QDialog::Accepted}});
    // The positions follow the order of the list given to addButtonRow.
    copy_ = buttons.at(0);
    copy_->setObjectName(QStringLiteral("shareCopyButton"));
    mail_ = buttons.at(1);
    mail_->setObjectName(QStringLiteral("shareMailButton"));
    // Values only: the dialog is closing when these run.
    const QString copied = shared_.text;
    connect(copy_, &QPushButton::clicked, this, [copied] { QGuiApplication::clipboard()->setText(copied); });
    // The link is fixed here, while the error message is looked up at the click, in the language
    // current then.
    const QUrl link = mailtoLink(shared_.subject, shared_.text);
    connect(mail_, &QPushButton::clicked, this, [link] { openLinkOrSay(link, S::current().socialMailError()); });
}

} // namespace trevalo
