// An open dialog follows its content: a line shown while it is open (an
// error under a field) makes it taller instead of squeezing the rest.

#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace test_app_dialog_fit {

using namespace trevalo;
using namespace trevalo::testing;

// Takes the heights of the open dialog without the error line as a baseline, then shows and hides
// that line and compares against them.
TEST(AppDialogFit, ALineShownWhileOpenGrowsTheDialogAndHidingItShrinksIt)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto *dialog = new AppDialog(&window, QStringLiteral("Confirm"));
    dialog->addMessage(QStringLiteral("A message long enough to wrap onto a second line at the dialog's width, "
                                      "so that the layout's height depends on its width."),
                       false);
    auto *field = new QLineEdit;
    dialog->addContent(field);
    auto *error = new QLabel;
    error->setWordWrap(true);
    // Hidden before it is added, so it takes no room in the first layout and the baseline is
    // measured without it.
    error->hide();
    dialog->addContent(error);
    const QList<QPushButton *> buttons =
        dialog->addButtonRow({{QStringLiteral("Cancel"), "outlined", QDialog::Rejected},
                              {QStringLiteral("Confirm"), nullptr, QDialog::Accepted, false}});
    dialog->open();
    // Heights mean something only once the dialog is shown and laid out.
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    const int closedHeight = dialog->height();
    const int fieldHeight = field->height();
    const int buttonHeight = buttons.at(0)->height();
    // Makes sure the baseline itself isn't squeezed; otherwise "same height as before" would prove
    // nothing.
    ASSERT_GE(fieldHeight, field->minimumSizeHint().height());

    error->setText(QStringLiteral("Wrong password"));
    error->show();
    ASSERT_TRUE(waitUntil([&] { return dialog->height() > closedHeight; }))
        << "stays " << dialog->height() << " high";
    // The dialog may grow before its contents are laid out again, so their heights are waited for
    // too.
    EXPECT_TRUE(waitUntil([&] { return field->height() == fieldHeight && buttons.at(0)->height() == buttonHeight; }))
        << "field " << field->height() << " (was " << fieldHeight << "), button " << buttons.at(0)->height()
        << " (was " << buttonHeight << ")";
    // At least one full line of text must fit, or the message would be cut off.
    EXPECT_GE(error->height(), error->fontMetrics().height());
    // Still centred on its window.
    const QPoint centre = window.mapToGlobal(window.rect().center());
    // Centres are whole pixels, so halving an odd size can shift them by one in each direction; 2
    // covers both.
    EXPECT_LE((dialog->geometry().center() - centre).manhattanLength(), 2);

    error->hide();
    // Hiding must give back exactly the height that showing added.
    EXPECT_TRUE(waitUntil([&] { return dialog->height() == closedHeight; })) << dialog->height();
    // Closing is enough: an AppDialog that nobody awaits deletes itself.
    dialog->done(QDialog::Rejected);
}

} // namespace test_app_dialog_fit
