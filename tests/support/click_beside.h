#pragma once

// A click on the dimmed window beside an open dialog, as the mouse gives it:
// to the window beneath, not to any widget directly.

#include <QDialog>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace trevalo::testing {

// The window a dialog dims, and a point in it the dialog leaves free.
inline QWindow *windowBeside(const QDialog *dialog)
{
    QWidget *host = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    return host ? host->windowHandle() : nullptr;
}

inline void clickBeside(const QDialog *dialog, QPoint at = {4, 4})
{
    QWindow *window = windowBeside(dialog);
    ASSERT_NE(window, nullptr) << "the dialog covers no window";
    ASSERT_FALSE(dialog->frameGeometry().contains(window->mapToGlobal(at))) << "the point is on the dialog";
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

} // namespace trevalo::testing
