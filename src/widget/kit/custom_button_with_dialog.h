#pragma once

#include "widget/kit/language_follower.h"

#include <QString>
#include <QToolButton>

#include <functional>

namespace trevalo {

class AppDialog;

// An information button (an "i" in a circle) for rows and title bars.
// Pressing it opens a dialog, at most 800 wide, with the title, the text
// (size 16, justified) and an "OK" button; Escape also closes it.
class CustomButtonWithDialogWidget : public QToolButton {
    Q_OBJECT
public:
    CustomButtonWithDialogWidget(QString title, QString text, QWidget *parent = nullptr);
    // Title and text in the language of the moment.
    CustomButtonWithDialogWidget(Message title, Message text, QWidget *parent = nullptr);

    QString dialogTitle() const { return title_(); }
    QString dialogText() const { return text_(); }
    // Opens the dialog, as a press does.
    AppDialog *openDialog();

private:
    CustomButtonWithDialogWidget(std::function<QString()> title, std::function<QString()> text, QWidget *parent);

    const std::function<QString()> title_;
    const std::function<QString()> text_;
};

} // namespace trevalo
