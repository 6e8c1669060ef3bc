#pragma once

#include <QString>
#include <QToolButton>

namespace trevalo {

class AppDialog;

// An information button (an "i" in a circle) for rows and title bars.
// Pressing it opens a dialog, at most 800 wide, with the title, the text
// (size 16, justified) and an "OK" button; Escape also closes it.
class CustomButtonWithDialogWidget : public QToolButton {
    Q_OBJECT
public:
    CustomButtonWithDialogWidget(QString title, QString text, QWidget *parent = nullptr);

    const QString &dialogTitle() const { return title_; }
    const QString &dialogText() const { return text_; }
    // Opens the dialog, as a press does.
    AppDialog *openDialog();

private:
    const QString title_;
    const QString text_;
};

} // namespace trevalo
