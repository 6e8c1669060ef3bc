#include "widget/kit/choosers.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTreeView>

#include <algorithm>
#include <memory>


namespace trevalo {

namespace {

// What the backend takes as a picture, named in the interface language,
// each pattern once: the dialog is told to match them in either case, so a
// camera's ".JPG" is listed too. The patterns read left to right after a
// right-to-left name (an isolate left open: the dialog wants the closing
// parenthesis last).
QString imageFilter()
{
    QStringList patterns;
    for (const char *suffix : {"png", "jpg", "jpeg", "gif", "webp"})
        patterns.append(QStringLiteral("*.") + QLatin1String(suffix));
    return QStringLiteral("%1 \u2066(%2)").arg(S::current().fileDialogImages(), patterns.join(u' '));
}

// The program's own name for a file type, where the system has none in the
// interface language; empty elsewhere.
QString ownFileTypeName(const QMimeType &type)
{
    const QByteArray key = type.name().toLatin1();
    const QString own = QCoreApplication::translate("QMimeType", key.constData());
    return own != type.name() ? own : QString();
}

// The columns of the dialog's detailed list.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Qt's file dialog, once shown, in the interface language: sizes and dates
// in its format, entries read whole, buttons without icons, the size, type
// and date columns wide enough for their text and the dialog for its
// columns.
void fitFileDialog(QFileDialog *dialog)
{
    // Qt's own dialog only, not the desktop's.
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    // Not through a proxy model: the dialog mixes its indexes with the
    // proxy's while the user types several names.
    for (auto *view : dialog->findChildren<QAbstractItemView *>())
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
            view->setItemDelegate(new FileListDelegate(view));
    // The names offered while a path is typed, drawn as the theme's lists.
    for (auto *field : dialog->findChildren<QLineEdit *>())
        if (QCompleter *completer = field->completer(); completer && completer->popup()) {
            completer->popup()->setObjectName(QStringLiteral("completerPopup"));
            completer->popup()->style()->unpolish(completer->popup());
            completer->popup()->style()->polish(completer->popup());
        }
    if (auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
        for (QAbstractButton *button : buttons->buttons())
            button->setIcon(QIcon());
    }
    // The side bar holds its places' names whole.
    auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    if (splitter && sidebar && splitter->count() == 2) {
        const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth();
        QList<int> sizes = splitter->sizes();
        if (sizes.size() == 2 && sizes[0] < wanted) {
            const int total = sizes[0] + sizes[1];
            sizes = {wanted, std::max(0, total - wanted)};
            splitter->setSizes(sizes);
        }
    }
    const QFontMetrics metrics(tree->font());
    // A size and a date with every field at its widest, and the names of
    // the types listed.
    int sizeWidth = 0;
    for (const qint64 size : {qint64(1023), qint64(1023) << 10, qint64(1023) << 20, qint64(1023) << 30})
        sizeWidth = std::max(sizeWidth, metrics.horizontalAdvance(isolated(QLocale().formattedDataSize(size))));
    const QString date =
        isolated(QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat));
    int typeWidth =
        metrics.horizontalAdvance(isolated(QCoreApplication::translate("QAbstractFileIconProvider", "Folder")));
    const QMimeDatabase mimes;
    for (const char *suffix : {"png", "jpg", "gif", "webp"}) {
        const QMimeType type =
            mimes.mimeTypeForFile(QStringLiteral("a.") + QLatin1String(suffix), QMimeDatabase::MatchExtension);
        const QString own = ownFileTypeName(type);
        typeWidth = std::max(typeWidth, metrics.horizontalAdvance(isolated(own.isEmpty() ? type.comment() : own)));
    }
    // Room for the cell's margins and the sort arrow; the header's own
    // title fits too.
    const int room = 32;
    QHeaderView *header = tree->header();
    const auto widen = [header](int column, int contents) {
        header->resizeSection(column,
                              std::max({header->sectionSize(column), contents, header->sectionSizeHint(column)}));
    };
    widen(kSizeColumn, sizeWidth + room);
    widen(kTypeColumn, typeWidth + room);
    widen(kDateColumn, metrics.horizontalAdvance(date) + room);
    // The dialog grows (within the screen) until its list holds every column.
    const int missing = tree->header()->length() - tree->viewport()->width();
    if (missing <= 0)
        return;
    int width = dialog->width() + missing + tree->verticalScrollBar()->sizeHint().width();
    if (const QScreen *screen = dialog->screen())
        width = std::min(width, screen->availableGeometry().width());
    dialog->resize(width, dialog->height());
}

// The open-file dialog for images: one file or several. Cancelled, or
// closed with its page gone, it answers nothing.
QCoro::Task<QStringList> pickImageFiles(QWidget *context, QFileDialog::FileMode mode)
{
    // Owned by the window, so it goes with it; deleted once answered.
    auto *dialog = new QFileDialog(AppDialog::hostFor(context));
    dialog->setObjectName(QStringLiteral("imageFileDialog"));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFilter());
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    fitFileDialog(dialog);
    const int result = co_await dialogClosed(dialog, context);
    if (!guard || result != QDialog::Accepted)
        co_return QStringList();
    co_return guard->selectedFiles();
}

} // namespace

QString FileListDelegate::shownText(const QModelIndex &index) const
{
    // The file system model writes sizes and dates in the system's format.
    if (const auto *files = qobject_cast<const QFileSystemModel *>(index.model())) {
        if (index.column() == kDateColumn)
            return isolated(QLocale().toString(files->lastModified(index), QLocale::ShortFormat));
        if (index.column() == kSizeColumn && !files->isDir(index))
            return isolated(QLocale().formattedDataSize(files->size(index)));
        if (index.column() == kTypeColumn && !files->isDir(index)) {
            const QMimeType type =
                QMimeDatabase().mimeTypeForFile(files->fileInfo(index), QMimeDatabase::MatchExtension);
            if (const QString own = ownFileTypeName(type); !own.isEmpty())
                return isolated(own);
        }
    }
    return isolated(index.data(Qt::DisplayRole).toString());
}

void FileListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasDisplay)
        option->text = shownText(index);
}

Qt::DayOfWeek firstDayOfWeek(const QString &stored)
{
    return stored == QLatin1String("Domingo") ? Qt::Sunday : Qt::Monday;
}

Qt::DayOfWeek userFirstDayOfWeek()
{
    return firstDayOfWeek(globalCurrentUser.userStartDayWeek.value_or(QString()));
}

namespace {

class DesktopImageFileChooser : public ImageFileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *context) override
    {
        const QStringList picked = co_await pickImageFiles(context, QFileDialog::ExistingFile);
        if (picked.isEmpty())
            co_return std::nullopt;
        co_return picked.constFirst();
    }

    QCoro::Task<QStringList> chooseImages(QWidget *context) override
    {
        co_return co_await pickImageFiles(context, QFileDialog::ExistingFiles);
    }
};

// Enter in the calendar's year field ends the year's editing (the field does
// so as it loses the focus, and the page turns to that year), then answers
// as Enter anywhere in the dialog does. Left to the field, Enter hid it, the
// focus went on to the Cancel button and the key pressed that.
class YearFieldEnter : public QObject {
public:
    YearFieldEnter(QWidget *field, AppDialog *dialog) : QObject(field), dialog_(dialog)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        static_cast<QWidget *>(watched)->clearFocus();
        if (dialog_ && dialog_->defaultButton())
            dialog_->defaultButton()->click();
        return true;
    }

private:
    QPointer<AppDialog> dialog_;
};

class CalendarDateChooser : public DateChooser {
public:
    QCoro::Task<std::optional<QDate>> chooseDate(QWidget *context, QDate initial, QDate first, QDate last,
                                                 Qt::DayOfWeek firstDayOfWeek) override
    {
        const S &s = S::current();
        auto *dialog = new AppDialog(context);
        dialog->setObjectName(QStringLiteral("datePickerDialog"));
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("datePickerCalendar"));
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(initial);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setFirstDayOfWeek(firstDayOfWeek);
        // Days out of the range show as disabled controls do, fainter than
        // read-only text: a page shows six weeks at most, so the days a page
        // can hold beyond each end.
        // Weekends as the other days, not in the calendar's own red.
        QTextCharFormat weekday;
        weekday.setForeground(currentTheme().scheme.onSurface);
        calendar->setWeekdayTextFormat(Qt::Saturday, weekday);
        calendar->setWeekdayTextFormat(Qt::Sunday, weekday);
        QTextCharFormat outOfRange;
        outOfRange.setForeground(currentTheme().disabledColor);
        for (int day = 1; day <= 42; ++day) {
            calendar->setDateTextFormat(first.addDays(-day), outOfRange);
            calendar->setDateTextFormat(last.addDays(day), outOfRange);
        }
        // Turning the page (the arrows, the month menu, a year typed in)
        // marks the same day of the new month, within the range: that day
        // becomes the picked one, so OK and Enter answer what is marked.
        QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar, [calendar](int year, int month) {
            const QDate picked = calendar->selectedDate();
            if (!picked.isValid())
                return;
            const int day = std::min(picked.day(), QDate(year, month, 1).daysInMonth());
            calendar->setSelectedDate(
                std::clamp(QDate(year, month, day), calendar->minimumDate(), calendar->maximumDate()));
        });
        dialog->addContent(calendar);
        dialog->addButtonRow({{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonOk(), nullptr, QDialog::Accepted}});
        QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog] { dialog->done(QDialog::Accepted); });
        if (auto *year = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit")))
            new YearFieldEnter(year, dialog);
        QPointer<QCalendarWidget> picked(calendar);
        dialog->open();
        const int result = co_await dialogClosed(dialog, context);
        if (result != QDialog::Accepted || !picked || !picked->selectedDate().isValid())
            co_return std::nullopt;
        co_return picked->selectedDate();
    }
};

class ClockTimeChooser : public TimeChooser {
public:
    QCoro::Task<std::optional<QTime>> chooseTime(QWidget *context, QTime initial) override
    {
        const S &s = S::current();
        auto *dialog = new AppDialog(context);
        dialog->setObjectName(QStringLiteral("timePickerDialog"));
        auto *edit = new QTimeEdit;
        edit->setObjectName(QStringLiteral("timePickerEdit"));
        // A time reads hours first in every language. The direction goes
        // first: a right-to-left field reverses the sections of the display
        // format when it is set, and would show and take minutes first.
        edit->setLayoutDirection(Qt::LeftToRight);
        // Hours 0..23 whatever the locale says.
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        edit->setWrapping(true);
        edit->setProperty("role", QStringLiteral("titleLarge"));
        edit->setAlignment(Qt::AlignCenter);
        edit->setTime(initial.isValid() ? initial : QTime(0, 0));
        dialog->addContent(edit);
        dialog->addButtonRow({{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonOk(), nullptr, QDialog::Accepted}});
        QPointer<QTimeEdit> picked(edit);
        dialog->open();
        edit->setFocus();
        const int result = co_await dialogClosed(dialog, context);
        if (result != QDialog::Accepted || !picked)
            co_return std::nullopt;
        co_return picked->time();
    }
};

} // namespace

QCoro::Task<QStringList> ImageFileChooser::chooseImages(QWidget *context)
{
    const std::optional<QString> one = co_await chooseImage(context);
    co_return one ? QStringList{*one} : QStringList();
}

Choosers &choosers()
{
    static Choosers current{std::make_shared<DesktopImageFileChooser>(), std::make_shared<CalendarDateChooser>(),
                             std::make_shared<ClockTimeChooser>()};
    return current;
}

} // namespace trevalo
