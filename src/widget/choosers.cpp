/*
 * Asks the user for image files, a date or a time and hands the answer back through a coroutine.
 * Each method builds its dialog, opens it without blocking and suspends until QDialog::finished,
 * so the event loop keeps running meanwhile. The outcome then becomes a value, or an empty result
 * when the dialog was not accepted. The dialogs delete themselves, so the code holds them through
 * QPointer and the date and time are copied out at the moment of acceptance. Callers reach the
 * implementations through one shared Choosers object.
 */
#include "widget/choosers.h"

#include "generated/l10n.h"
#include "widget/app_dialog.h"

#include <QCalendarWidget>
#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QTimeEdit>

#include <memory>

#include <QCoro/QCoroSignal>

namespace trevalo {

namespace {

// Builds the filter from the formats the image plugins can read at run time: with png and jpg
// alone it gives "Images (*.png *.jpg)".
QString imageFilter()
{
    QStringList patterns;
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

class DesktopImageFileChooser : public ImageFileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *context) override
    {
        // Owned by the window, so it goes with it; deleted once answered.
        QPointer<QFileDialog> dialog = new QFileDialog(AppDialog::hostFor(context));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(imageFilter());
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
        // finished is a signal of QDialog, so the pointer is cast to that class to match it.
        const int result = co_await qCoro(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
        // The pointer is tested first because the window may have taken the dialog with it during
        // the wait. Accepting with no file selected counts as no answer, which also keeps
        // constFirst() off an empty list.
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return dialog->selectedFiles().constFirst();
    }

    QCoro::Task<QStringList> chooseImages(QWidget *context) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(AppDialog::hostFor(context));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(imageFilter());
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
        const int result = co_await qCoro(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
        // An empty selection needs no test of its own here, as the empty list already means that
        // nothing was chosen.
        if (!dialog || result != QDialog::Accepted)
            co_return QStringList();
        co_return dialog->selectedFiles();
    }
};

class CalendarDateChooser : public DateChooser {
public:
    QCoro::Task<std::optional<QDate>> chooseDate(QWidget *context, QDate initial, QDate first, QDate last) override
    {
        const S &s = S::current();
        QPointer<AppDialog> dialog = new AppDialog(context);
        dialog->setObjectName(QStringLiteral("datePickerDialog"));
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("datePickerCalendar"));
        calendar->setDateRange(first, last);
        // A date outside the range is moved to the nearer end: with first at 1 March, an initial
        // 20 February opens on 1 March.
        calendar->setSelectedDate(initial);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        dialog->addContent(calendar);
        dialog->addButtonRow({{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonOk(), nullptr, QDialog::Accepted}});
        // Activating a day, by double click or Enter, finishes the dialog with the same result as
        // the OK button.
        QObject::connect(calendar, &QCalendarWidget::activated, dialog.data(), [d = dialog] {
            if (d)
                d->done(QDialog::Accepted);
        });
        // Read while the dialog still exists: it deletes itself once closed.
        auto picked = std::make_shared<QDate>();
        // The date is shared between this handler and the suspended coroutine, so it outlives the
        // calendar. Cancelling never runs the handler and leaves the date invalid, which is how
        // the code below recognises it.
        QObject::connect(dialog.data(), &QDialog::accepted, calendar, [calendar, picked] { *picked = calendar->selectedDate(); });
        dialog->open();
        co_await qCoro(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
        if (!picked->isValid())
            co_return std::nullopt;
        co_return *picked;
    }
};

class ClockTimeChooser : public TimeChooser {
public:
    QCoro::Task<std::optional<QTime>> chooseTime(QWidget *context, QTime initial) override
    {
        const S &s = S::current();
        QPointer<AppDialog> dialog = new AppDialog(context);
        dialog->setObjectName(QStringLiteral("timePickerDialog"));
        auto *edit = new QTimeEdit;
        edit->setObjectName(QStringLiteral("timePickerEdit"));
        // Hours 0..23 whatever the locale says.
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        // Stepping past an end goes round: one up from hour 23 is hour 00.
        edit->setWrapping(true);
        edit->setProperty("role", QStringLiteral("titleLarge"));
        edit->setAlignment(Qt::AlignCenter);
        // An invalid start time opens the field at midnight.
        edit->setTime(initial.isValid() ? initial : QTime(0, 0));
        dialog->addContent(edit);
        dialog->addButtonRow({{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonOk(), nullptr, QDialog::Accepted}});
        // The optional stays empty unless the dialog is accepted, so a chosen 00:00 remains
        // distinct from a cancel.
        auto picked = std::make_shared<std::optional<QTime>>();
        QObject::connect(dialog.data(), &QDialog::accepted, edit, [edit, picked] { *picked = edit->time(); });
        dialog->open();
        edit->setFocus();
        co_await qCoro(static_cast<QDialog *>(dialog.data()), &QDialog::finished);
        co_return *picked;
    }
};

} // namespace

// Fallback for choosers that implement only chooseImage: the result holds one path or none.
QCoro::Task<QStringList> ImageFileChooser::chooseImages(QWidget *context)
{
    const std::optional<QString> one = co_await chooseImage(context);
    co_return one ? QStringList{*one} : QStringList();
}

Choosers &choosers()
{
    // Built on the first call and returned by reference, so assigning to a member changes what
    // later callers get.
    static Choosers current{std::make_shared<DesktopImageFileChooser>(), std::make_shared<CalendarDateChooser>(),
                             std::make_shared<ClockTimeChooser>()};
    return current;
}

} // namespace trevalo
