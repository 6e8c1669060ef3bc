/*
 * An icon button that holds its title and text as functions instead of strings, so that they are
 * evaluated when needed. Both public constructors wrap their arguments that way and delegate to
 * the private one; a press runs openDialog, which evaluates them afresh.
 */
#include "widget/kit/custom_button_with_dialog.h"

#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "widget/kit/app_dialog.h"

namespace trevalo {

CustomButtonWithDialogWidget::CustomButtonWithDialogWidget(QString title, QString text, QWidget *parent)
    : CustomButtonWithDialogWidget([title] { return title; }, [text] { return text; }, parent)
{
}

// The member pointers are called on S::current() at each evaluation, so a dialog opened after a
// language change comes up in the new language.
CustomButtonWithDialogWidget::CustomButtonWithDialogWidget(Message title, Message text, QWidget *parent)
    : CustomButtonWithDialogWidget([title] { return (S::current().*title)(); },
                                   [text] { return (S::current().*text)(); }, parent)
{
}

CustomButtonWithDialogWidget::CustomButtonWithDialogWidget(std::function<QString()> title,
                                                           std::function<QString()> text, QWidget *parent)
    : QToolButton(parent), title_(std::move(title)), text_(std::move(text))
{
    setIcon(themedIcon(QStringLiteral("info_outline")));
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Tooltip and accessible name hold plain copies of the title, so they have to be set again
    // when the language changes.
    followLanguage(this, [this] {
        setToolTip(title_());
        setAccessibleName(title_());
    });
    connect(this, &QToolButton::clicked, this, [this] { openDialog(); });
}

AppDialog *CustomButtonWithDialogWidget::openDialog()
{
    auto *dialog = new AppDialog(this, title_());
    dialog->setObjectName(QStringLiteral("infoDialog"));
    dialog->setMaximumDialogWidth(800);
    dialog->addMessage(text_());
    dialog->addWideButton(S::current().buttonOk());
    dialog->open();
    return dialog;
}

} // namespace trevalo
