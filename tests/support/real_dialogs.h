#pragma once

// Driving the program's real dialogs as a user does, on the offscreen
// platform where Qt shows its own (non-native) file dialog.

#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace trevalo::testing {

// The file dialog that shows now, or null when none shows in time.
inline QFileDialog *waitForFileDialog(int timeoutMs = 20000)
{
    QFileDialog *found = nullptr;
    waitUntil(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

inline void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Goes to the files' folder, types their names in the name field ("a.png"
// alone, or "a.png" "b.png" for several) and presses Return.
inline void openFilesWithKeyboard(QFileDialog *dialog, const QStringList &paths)
{
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(paths.isEmpty());
    dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QStringList names;
    for (const QString &path : paths)
        names.append(paths.size() == 1 ? QFileInfo(path).fileName() : u'"' + QFileInfo(path).fileName() + u'"');
    // Typed names stand as typed only while the field has the focus.
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    name->clear();
    typeInto(name, names.join(u' '));
    pressKey(name, Qt::Key_Return);
}

// Escape, as the user cancels.
inline void cancelWithEscape(QWidget *dialog)
{
    ASSERT_NE(dialog, nullptr);
    pressKey(dialog, Qt::Key_Escape);
}

// The visible app dialog of that name below the window, or null when none
// shows in time.
inline AppDialog *waitForAppDialog(const QWidget &window, const char *name, int timeoutMs = 20000)
{
    AppDialog *found = nullptr;
    waitUntil(
        [&] {
            for (AppDialog *d : window.window()->findChildren<AppDialog *>(QLatin1String(name)))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// In the date picker: picks the day on its calendar and presses OK.
inline void pickDateAndConfirm(AppDialog *picker, QDate day)
{
    ASSERT_NE(picker, nullptr);
    auto *calendar = picker->findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(day);
    QPushButton *ok = nullptr;
    for (QPushButton *button : picker->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("OK"))
            ok = button;
    ASSERT_NE(ok, nullptr);
    ok->click();
}

// A small picture of one colour saved as PNG under dir.
inline QString savePicture(const QDir &dir, const QString &name, const QColor &colour, QSize size = {24, 16})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace trevalo::testing
