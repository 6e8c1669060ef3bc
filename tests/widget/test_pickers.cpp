// The date and time pickers as drawn with the program's style sheet, in both
// themes: the calendar's year field holds its digits whole while edited, and
// the time field's step buttons are real buttons with their arrows, and it
// reads hours then minutes in every language; the image file dialog in the
// interface language.
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/qt_texts.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "support/reading_order.h"
#include "support/real_dialogs.h"
#include "support/theme_restorer.h"
#include "support/wait_until.h"
#include "widget/kit/choosers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QCalendarWidget>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QTimer>
#include <QMenu>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace test_pickers {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Opens the date, time and picture pickers over a host window and checks what they draw, hold and
// answer. A test starts the picking coroutine detached, waits for its dialog, drives it with
// clicks and keys and closes it with OK, Enter or Escape; where the answer matters, answerOf()
// carries it back. Theme, language, layout direction, default locale and translators belong to the
// whole process, so what a test changes is put back at its end. The tests of the file dialog's
// language share InterfaceLanguageTest and openPictureDialog() and differ in what they read from
// the dialog.
class PickerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Both are kept before applyTheme() replaces them, so that TearDown can put back what the
        // process had.
        sheet_ = qApp->styleSheet();
        palette_ = QApplication::palette();
        // The parameter is the theme: true runs a test dark, false light.
        applyTheme(GetParam() ? darkTheme() : lightTheme());
        host_.resize(480, 640);
        host_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_, 20000));
    }

    void TearDown() override
    {
        // A test that stops at a failed assertion leaves its dialog open under host_. It is
        // deleted before the style sheet and palette change back. findChildren() returns a list of
        // its own, so deleting while walking over it does not disturb the loop.
        for (QWidget *w : host_.findChildren<AppDialog *>())
            delete w;
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
        resetThemeInForce();
    }

    // The step button's rectangle, as the style places it.
    static QRect buttonRect(QAbstractSpinBox *box, QStyle::SubControl part)
    {
        // A spin box's initStyleOption() is protected, so the option is filled by hand from its
        // public properties. The frame and the button symbols must be in it, as the style works
        // out the rectangles from them.
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.frame = box->hasFrame();
        option.buttonSymbols = box->buttonSymbols();
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                             QStyle::SC_SpinBoxDown;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        // The rectangle is in the box's own coordinates; a caller that looks at a picture of the
        // whole dialog has to move it.
        return box->style()->subControlRect(QStyle::CC_SpinBox, &option, part, box);
    }

    // The pickers' parent: waitForAppDialog() and TearDown look for the dialogs under it.
    QWidget host_;
    QString sheet_;
    QPalette palette_;
};

// How many pixels of the rectangle differ clearly from its most common colour:
// an arrow drawn there leaves some, an empty button none.
int markedPixels(const QImage &image, const QRect &rect)
{
    // The rectangle must lie inside the image, since pixel() needs a valid position; callers see
    // to that. bottom() and right() of a QRect are the last row and column inside it, hence the <=
    // in the loops.
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb common = 0;
    // Below any count, so the first colour is taken. An empty rectangle runs none of the loops and
    // gives 0.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    const QColor base(common);
    int marked = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // Lightness runs from 0 to 255. On a base of 240 a pixel of 150 counts (90 apart) and
            // one of 170 does not (70 apart), so shades near the base are left out. The absolute
            // value makes this work for light marks on dark as well as dark on light.
            if (std::abs(c.lightness() - base.lightness()) > 80)
                ++marked;
        }
    return marked;
}

} // namespace

// Opens the calendar's year editor and measures the line edit inside it, since the outer field can
// be large enough while its text line is cut.
TEST_P(PickerTest, TheYearFieldHoldsItsDigitsWholeWhileEdited)
{
    // The coroutine waits until the user answers, so it runs detached and the test goes on to be
    // that user. After the parent come the day shown at first and the first and last day allowed.
    startDetached(choosers().date->chooseDate(&host_, QDate(2001, 5, 20), QDate(1900, 1, 1), QDate(2012, 1, 1),
                                              Qt::Monday),
                  "picking a date");
    QPointer<AppDialog> picker = waitForAppDialog(host_, "datePickerDialog");
    ASSERT_NE(picker, nullptr);
    auto *calendar = picker->findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    // These are the object names Qt itself gives the parts of a QCalendarWidget; there is no
    // public call that returns them.
    auto *yearButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    auto *yearEdit = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    ASSERT_NE(yearButton, nullptr);
    ASSERT_NE(yearEdit, nullptr);
    yearButton->click();
    // The editor stays hidden until the year button is clicked, and its size means little before
    // it shows. The events handled next let a pending layout run before anything is measured.
    ASSERT_TRUE(waitUntil([&] { return yearEdit->isVisible(); }));
    QApplication::processEvents();

    QLineEdit *digits = yearEdit->findChild<QLineEdit *>();
    ASSERT_NE(digits, nullptr);
    // Taken from the field's own font, so the limits follow the theme and the platform instead of
    // being fixed pixels.
    const QFontMetrics metrics(digits->font());
    EXPECT_GE(digits->height(), metrics.height()) << "the digits' line is cut";
    EXPECT_GE(digits->width(), metrics.horizontalAdvance(QStringLiteral("2001")) + 2) << "the digits are cut";
    EXPECT_EQ(digits->text(), QStringLiteral("2001"));
    // The field sits inside the navigation bar, not below or beside it.
    const QRect bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))->rect();
    // rect() starts at 0,0 in the bar's own coordinates, so the field is placed relative to its
    // parent, which has to be the bar for the two to compare.
    const QRect inBar(yearEdit->mapTo(yearEdit->parentWidget(), QPoint(0, 0)), yearEdit->size());
    EXPECT_TRUE(bar.contains(inBar)) << "field " << inBar.height() << " in a bar of " << bar.height();
    cancelWithEscape(picker);
}

namespace {

// Keeps what a picker answers, and that it has.
template <typename T>
QCoro::Task<void> answerOf(QCoro::Task<std::optional<T>> picking, std::optional<T> *answer, bool *done)
{
    *answer = co_await std::move(picking);
    *done = true;
}

} // namespace

// Enter answers the day the calendar marks: after a year typed into its year
// field, or a turned page, that is the same day of the month shown, within
// the range. Enter in the year field once cancelled the picker (the focus
// went on to the Cancel button), and OK answered the day it had opened on.
TEST_P(PickerTest, EnterAnswersTheDayTheCalendarMarks)
{
    // A starting day, what is done to the calendar, and the day Enter must then answer. When a
    // case asks for both steps, the page is turned before the year is typed.
    struct Case {
        const char *name;
        QDate initial;
        const char *year; // typed into the year field, or none
        bool nextMonth;   // the next-month arrow pressed
        QDate answered;
    };
    const QDate first(1900, 1, 1);
    // The range ends on the first day of 2012, so that year can be typed although 20 May 2012 lies
    // outside: the answer has to be pulled back to 1 January.
    const QDate last(2012, 1, 1);
    // A day the new month lacks becomes that month's last: 29 February 2000 with 1999 typed gives
    // 28 February 1999. 31 January 2001 turned one page gives 28 February 2001, and 1990 typed
    // after that gives 28 February 1990.
    const Case cases[] = {
        {"a year typed", QDate(2001, 5, 20), "1995", false, QDate(1995, 5, 20)},
        {"the last year", QDate(2001, 5, 20), "2012", false, last},
        {"a leap day in a plain year", QDate(2000, 2, 29), "1999", false, QDate(1999, 2, 28)},
        {"the next month", QDate(2001, 1, 31), nullptr, true, QDate(2001, 2, 28)},
        {"the next month, then a year", QDate(2001, 1, 31), "1990", true, QDate(1990, 2, 28)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QDate> answer;
        // Kept apart from the answer, because an empty answer alone would not tell a picker that
        // is still open from one that closed without a day.
        bool done = false;
        // The detached task writes through these two pointers, so this pass of the loop has to
        // wait for done before the variables go out of scope.
        startDetached(answerOf(choosers().date->chooseDate(&host_, c.initial, first, last, Qt::Monday), &answer, &done),
                      "picking a date");
        QPointer<AppDialog> picker = waitForAppDialog(host_, "datePickerDialog");
        ASSERT_NE(picker, nullptr);
        // focusWidget() can be null while no window of the program is active, and the keys below
        // go to the widget it names.
        QApplication::setActiveWindow(picker);
        auto *calendar = picker->findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
        ASSERT_NE(calendar, nullptr);
        if (c.nextMonth) {
            auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
            ASSERT_NE(next, nullptr);
            QTest::mouseClick(next, Qt::LeftButton);
        }
        if (c.year) {
            auto *yearButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
            auto *yearEdit = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
            ASSERT_NE(yearButton, nullptr);
            ASSERT_NE(yearEdit, nullptr);
            QTest::mouseClick(yearButton, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return yearEdit->isVisible(); }));
            // Either the spin box or the line edit inside it may hold the focus; what matters is
            // that the typed digits reach the year.
            ASSERT_TRUE(yearEdit->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == yearEdit);
            QWidget *field = QApplication::focusWidget();
            // Selects the year shown, so that the typed digits replace it and are not added to it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromLatin1(c.year));
        }
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Nothing commits the typed year beforehand, so this one key press must both take it over
        // and answer with it. Without a typed year, Enter goes to whatever the opened picker or
        // the arrow's click left focused.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Compared as optionals, so a picker that answered nothing fails as a mismatch and no
        // empty value is read.
        EXPECT_EQ(answer, std::optional<QDate>(c.answered));
    }
}

// Judges the step buttons in two ways, by the rectangles the style gives them and by the pixels of
// the drawn dialog, since a button can have its place and still show nothing.
TEST_P(PickerTest, TheTimeFieldsStepButtonsShowTheirArrows)
{
    startDetached(choosers().time->chooseTime(&host_, QTime(18, 30)), "picking a time");
    QPointer<AppDialog> picker = waitForAppDialog(host_, "timePickerDialog");
    ASSERT_NE(picker, nullptr);
    auto *edit = picker->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"));
    ASSERT_NE(edit, nullptr);
    QApplication::processEvents();

    QLineEdit *digits = edit->findChild<QLineEdit *>();
    ASSERT_NE(digits, nullptr);
    const QFontMetrics metrics(digits->font());
    EXPECT_GE(digits->width(), metrics.horizontalAdvance(QStringLiteral("18:30")));
    EXPECT_GE(digits->height(), metrics.height());

    // The field's fill is translucent: look at it over the dialog.
    const QImage shown = picker->grab().toImage();
    // The button rectangles and the digits' geometry are in the field's coordinates, the picture
    // in the dialog's; this offset leads from one to the other.
    const QPoint origin = edit->mapTo(picker, QPoint(0, 0));
    for (const QStyle::SubControl part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect button = buttonRect(edit, part);
        SCOPED_TRACE(part == QStyle::SC_SpinBoxUp ? "up" : "down");
        EXPECT_GE(button.width(), 20) << "a sliver, not a button";
        EXPECT_GE(button.height(), 16);
        EXPECT_FALSE(button.intersects(digits->geometry())) << "the button covers the digits";
        // Cut to the picture because markedPixels() reads without checking. An evenly filled
        // button gives 0, so more than 6 clearly different pixels count as an arrow.
        EXPECT_GT(markedPixels(shown, button.translated(origin).intersected(shown.rect())), 6) << "no arrow drawn";
    }
    // The arrows step the time.
    QTest::mouseClick(edit, Qt::LeftButton, {}, buttonRect(edit, QStyle::SC_SpinBoxUp).center());
    // Which part of the time moves depends on the field's current section, so the test asks for a
    // change and not for a certain time.
    EXPECT_NE(edit->time(), QTime(18, 30));
    cancelWithEscape(picker);
}

// The time shows, takes and answers hours then minutes in every language: in
// a right-to-left layout the field's sections were once turned round, so
// that 03:29 showed as "29:03" and typed hours went into the minutes.
TEST_P(PickerTest, TheTimeShowsTakesAndAnswersHoursThenMinutes)
{
    struct Case {
        const char *language;
        Qt::LayoutDirection direction;
    };
    // Language and direction are set before the picker opens, so the dialog is created under both.
    // German follows Arabic, so a left-to-right pass also runs after the mirrored one.
    for (const Case &c : {Case{"en", Qt::LeftToRight}, Case{"ar", Qt::RightToLeft}, Case{"de", Qt::LeftToRight}}) {
        SCOPED_TRACE(c.language);
        S::load(AppLocale{QString::fromLatin1(c.language), std::nullopt, std::nullopt});
        QGuiApplication::setLayoutDirection(c.direction);
        std::optional<QTime> answer;
        bool done = false;
        startDetached(answerOf(choosers().time->chooseTime(&host_, QTime(3, 29)), &answer, &done), "picking a time");
        QPointer<AppDialog> picker = waitForAppDialog(host_, "timePickerDialog");
        ASSERT_NE(picker, nullptr);
        auto *edit = picker->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"));
        ASSERT_NE(edit, nullptr);
        QLineEdit *digits = edit->findChild<QLineEdit *>();
        ASSERT_NE(digits, nullptr);
        // text() gives the characters in their stored order, whatever the layout does; how they
        // stand on the screen is checked apart from it below.
        EXPECT_EQ(digits->text(), QStringLiteral("03:29"));
        EXPECT_EQ(edit->sectionAt(0), QDateTimeEdit::HourSection);
        // The hours stand left of the minutes.
        EXPECT_TRUE(readsAsTyped(digits, QStringLiteral("03:29")));

        // Typed digits fill the hours first, then the minutes.
        picker->activateWindow();
        // Without this, setFocus() would do nothing on a field that already has the focus. Coming
        // in by Tab puts a QTimeEdit on its first section, where the typing has to start.
        edit->clearFocus();
        edit->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(edit->currentSection(), QDateTimeEdit::HourSection);
        // No colon is typed: after the second digit the hours are full and the field moves on by
        // itself, so "1830" becomes 18:30.
        QTest::keyClicks(edit, QStringLiteral("1830"));
        EXPECT_EQ(edit->time(), QTime(18, 30));
        EXPECT_EQ(digits->text(), QStringLiteral("18:30"));

        // Found by its text in the language in force, so the search has to run while that language
        // is still loaded.
        QPushButton *ok = nullptr;
        for (QPushButton *button : picker->findChildren<QPushButton *>())
            if (button->text() == S::current().buttonOk())
                ok = button;
        ASSERT_NE(ok, nullptr);
        ok->click();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(answer, std::optional<QTime>(QTime(18, 30)));
    }
    // TearDown puts back only the style sheet and the palette, so the test returns the direction
    // and the language itself.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    S::load(AppLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
}

// The names the file dialog offers while a path is typed stand in a window
// of their own, drawn with the theme's list fill and text; a see-through
// window showed black with nothing readable on it.
TEST_P(PickerTest, TheNamesOfferedWhileTypingAreReadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both names start with the "alb" typed below, so the completer has two rows to offer.
    for (const char *name : {"album-1.png", "album-2.png"})
        ASSERT_FALSE(savePicture(QDir(dir.path()), QString::fromLatin1(name), Qt::red).isEmpty());
    startDetached(choosers().imageFile->chooseImage(&host_), "picking a picture");
    QPointer<QFileDialog> dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(dir.path());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->completer(), nullptr);
    QAbstractItemView *offered = name->completer()->popup();
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // The file model fills in the background, so typing waits until both files are listed and can
    // be matched.
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }));
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("alb"));
    ASSERT_TRUE(waitUntil([&] { return offered->isVisible() && offered->model()->rowCount() >= 2; }));

    const QImage shown = offered->grab().toImage();
    // The colour the popup must be filled with, from the same theme that SetUp applied.
    const QColor fill = (GetParam() ? darkTheme() : lightTheme()).scheme.surface;
    const QRect inside = offered->viewport()->geometry().adjusted(2, 2, -2, -2);
    // One pixel close to the top right corner stands for the background, as the short names begin
    // at the left and do not reach it.
    const QColor common(shown.pixel(inside.right() - 4, inside.top() + 4));
    // A difference of up to 8 steps of lightness passes, so slight blending does no harm, while a
    // black background under a light fill is far outside.
    EXPECT_LE(std::abs(common.lightness() - fill.lightness()), 8)
        << common.name().toStdString() << " for " << fill.name().toStdString();
    // An empty popup would pass the check of the fill too. Marked pixels show that something is
    // drawn on it which stands out by more than 80 steps.
    EXPECT_GT(markedPixels(shown, inside), 20) << "no text drawn";
    cancelWithEscape(dialog);
    // Closing may delete the dialog or only hide it, and either ends the wait. The temporary
    // folder is removed when the test returns, so the dialog should have let go of it by then.
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

// The image file dialog names its filter in the interface language and lists
// the formats the backend takes, in either case; others stay out of the list.
struct FilterCase {
    const char *language;
    // In UTF-8 and read with fromUtf8(), as the names go beyond Latin-1; the language code does
    // not.
    const char *label;
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.language;
}

// Each case changes the language and the layout direction of the whole process. TearDown also runs
// after a failed assertion, so the next test still starts in English, left to right.
class ImageFilterTest : public ::testing::TestWithParam<FilterCase> {
protected:
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        S::load(AppLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }
};

TEST_P(ImageFilterTest, NamesTheFilterAndListsOnlyAcceptedPictures)
{
    const FilterCase &c = GetParam();
    S::load(AppLocale{QString::fromLatin1(c.language), std::nullopt, std::nullopt});
    // QLocale knows the direction from the code: right to left for "ar", left to right for the
    // other cases.
    QGuiApplication::setLayoutDirection(QLocale(QString::fromLatin1(c.language)).textDirection());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The order matters: the names read from the dialog are sorted and then compared with this
    // list entry by entry.
    const QStringList taken{QStringLiteral("a.png"), QStringLiteral("b.JPG"), QStringLiteral("c.jpeg"),
                            QStringLiteral("d.gif"), QStringLiteral("e.webp")};
    // Pictures too by their endings, but not named in the filter. One of them in the list would
    // already break the exact match with taken.
    const QStringList left{QStringLiteral("f.bmp"), QStringLiteral("g.ico"), QStringLiteral("h.cur"),
                           QStringLiteral("i.svg")};
    for (const QString &name : taken + left) {
        // Empty files will do, since the filter goes by the name and not by the content.
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 20000));
    startDetached(choosers().imageFile->chooseImage(&host), "picking a picture");
    QPointer<QFileDialog> dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    // With a single filter there is no second entry in the filter box that would let the other
    // files in.
    ASSERT_EQ(dialog->nameFilters().size(), 1);
    const QString filter = dialog->nameFilters().constFirst();
    EXPECT_TRUE(filter.startsWith(QString::fromUtf8(c.label) + u' ')) << filter.toStdString();
    // Each pattern once; files match in either case (b.JPG below).
    const QString patterns = QStringLiteral("(*.png *.jpg *.jpeg *.gif *.webp)");
    EXPECT_TRUE(filter.endsWith(patterns)) << filter.toStdString();
    // Five endings, five asterisks: a second pattern in capitals for each ending, such as *.JPG,
    // would make ten.
    EXPECT_EQ(filter.count(u'*'), 5) << filter.toStdString();
    // As the dialog's filter box shows it: the patterns read left to right
    // after a name in either direction.
    EXPECT_TRUE(readsAsTyped(filter, patterns, QGuiApplication::layoutDirection(), dialog->font()))
        << filter.toStdString();

    dialog->setDirectory(dir.path());
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    QStringList shown;
    // Reads the list afresh on each poll, root included, as the model fills in the background. The
    // names stay in shown, so a failure can print what was listed last.
    const auto listed = [&] {
        shown.clear();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            shown.append(list->model()->index(row, 0, root).data().toString());
        shown.sort();
        return shown;
    };
    EXPECT_TRUE(waitUntil([&] { return listed() == taken; })) << shown.join(u' ').toStdString();
    cancelWithEscape(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(Languages, ImageFilterTest,
                         ::testing::Values(FilterCase{"en", "Images"}, FilterCase{"de", "Bilder"},
                                           FilterCase{"ar", "\u0627\u0644\u0635\u0648\u0631"},
                                           FilterCase{"ja", "\u753b\u50cf"}, FilterCase{"hi", "छवियाँ"},
                                           FilterCase{"sv", "Bilder"}),
                         [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.language); });

// Qt's file dialog in the interface language: the type of a folder named
// in it, dates in its format and read whole, buttons without icons and wide
// enough for their text, and the dialog wide enough for its columns.
struct DialogCase {
    const char *language;
    // The word the list's type column shows for a folder.
    const char *folder;
};

void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.language;
}

// The case's interface language set as the program sets it, with Qt's own
// texts installed as the program installs them.
template <typename Case>
QString languageCode(const Case &c)
{
    // Serves the case structs, which carry their code in a language field.
    return QString::fromLatin1(c.language);
}

// For tests whose parameter is the code itself. When both would match a QString equally well, the
// plain function wins over the template, whose body needs a language member.
inline QString languageCode(const QString &code)
{
    return code;
}

// Base of the file dialog tests that run once for each language. Case is a struct with a language
// field or a plain QString, and languageCode() reads either. A test may take the translator out
// early, as FileDialogTexts does; removing it once more in TearDown then has no effect.
template <typename Case>
class InterfaceLanguageTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // GetParam() comes from a base class that depends on Case, and names in such a base are
        // found only through this->.
        const QString code = languageCode(this->GetParam());
        S::load(AppLocale{code, std::nullopt, std::nullopt});
        const QLocale locale = localeForLanguage(code);
        // From here on QLocale() without arguments means the interface language, and the tests
        // build the dates and sizes they expect with it.
        QLocale::setDefault(locale);
        QGuiApplication::setLayoutDirection(locale.textDirection());
        applyTheme(lightTheme());
        // When nothing could be loaded for the locale, no translator is installed and Qt keeps the
        // texts it has.
        if (translator_.loadFor(locale))
            QCoreApplication::installTranslator(&translator_);
    }

    void TearDown() override
    {
        // The application keeps only a pointer to the translator, so it is taken out while the
        // fixture that owns it still exists.
        QCoreApplication::removeTranslator(&translator_);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(localeForLanguage(QStringLiteral("en")));
        S::load(AppLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }

    ThemeRestorer restorer_;
    QtTextsTranslator translator_;
};

class FileDialogLanguage : public InterfaceLanguageTest<DialogCase> {};

// Shows the window at that size and opens the picture dialog from it on the
// folder; null (a failure recorded) when either never shows.
QFileDialog *openPictureDialog(QWidget &host, QSize size, const QString &folder)
{
    host.resize(size);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host, 20000)) {
        // An ASSERT returns without a value and cannot stand in a function that returns a pointer.
        // So the failure is recorded here, and the caller stops at its own check for null.
        ADD_FAILURE() << "the window never showed";
        return nullptr;
    }
    startDetached(choosers().imageFile->chooseImage(&host), "picking a picture");
    QFileDialog *dialog = waitForFileDialog();
    if (!dialog) {
        ADD_FAILURE() << "the file dialog never opened";
        return nullptr;
    }
    // The folder is set only after the dialog has opened, and its rows may arrive later still, so
    // callers wait for the rows they need.
    dialog->setDirectory(folder);
    return dialog;
}

// Reads the rows through the list's delegate as well as its model, since the text on the screen is
// the delegate's and may differ from what the model holds.
TEST_P(FileDialogLanguage, ShowsTypesDatesAndButtonsInTheInterfaceLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Album")));
    const QString picture = savePicture(QDir(dir.path()), QStringLiteral("a.png"), Qt::red);
    // A set time instead of the moment of the run, so the date has the same text, and so the same
    // width, in each run.
    const QDateTime modified(QDate(2026, 3, 14), QTime(9, 26, 53));
    {
        // setFileTime() needs an open file. The block closes it again before the dialog reads the
        // folder.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QWidget host;
    QPointer<QFileDialog> dialog = openPictureDialog(host, QSize(420, 700), dir.path());
    ASSERT_NE(dialog, nullptr);
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QAbstractItemModel *model = tree->model();
    // Searches anew at each call, as rows are still coming in; an invalid index means that the
    // name is not listed yet.
    const auto rowOf = [&](const QString &name) {
        const QModelIndex root = tree->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->index(row, 0, root).data().toString() == name)
                return model->index(row, 0, root);
        return QModelIndex();
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("Album")).isValid() && rowOf(QStringLiteral("a.png")).isValid(); }));

    const QModelIndex folder = rowOf(QStringLiteral("Album"));
    // The columns are name 0, size 1, type 2 and date 3. The type can be filled in after the row
    // has appeared, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return folder.siblingAtColumn(2).data().toString() == QString::fromUtf8(GetParam().folder); }))
        << folder.siblingAtColumn(2).data().toString().toStdString();

    const QModelIndex file = rowOf(QStringLiteral("a.png"));
    // What the list shows: the size and date in the interface language's
    // format, they and the name read whole; the model keeps the bare name.
    const auto *delegate = dynamic_cast<const FileListDelegate *>(tree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Read back from the disk and not taken from modified, so a file system that stores times more
    // coarsely still gives the same text.
    const QString date = QLocale().toString(QFileInfo(picture).lastModified(), QLocale::ShortFormat);
    EXPECT_EQ(delegate->shownText(file.siblingAtColumn(3)), isolated(date));
    EXPECT_EQ(delegate->shownText(file.siblingAtColumn(1)),
              isolated(QLocale().formattedDataSize(QFileInfo(picture).size())));
    EXPECT_EQ(delegate->shownText(file), isolated(QStringLiteral("a.png")));
    EXPECT_EQ(file.data().toString(), QStringLiteral("a.png"));
    for (const QModelIndex &cell : {file.siblingAtColumn(1), folder.siblingAtColumn(2), file.siblingAtColumn(3)}) {
        SCOPED_TRACE(cell.column());
        // Measures the delegate's text, not the model's, and wants 8 pixels to spare. The name
        // column is not among the cells checked.
        EXPECT_LE(tree->fontMetrics().horizontalAdvance(delegate->shownText(cell)) + 8,
                  tree->header()->sectionSize(cell.column()))
            << "the column holds its text";
    }
    // The length is the sum of all columns. Within the viewport's width, no column has to be
    // reached by scrolling sideways.
    EXPECT_TRUE(waitUntil([&] { return tree->header()->length() <= tree->viewport()->width(); }))
        << tree->header()->length() << " in " << tree->viewport()->width();

    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_FALSE(buttons->buttons().isEmpty());
    for (QAbstractButton *button : buttons->buttons()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->icon().isNull());
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 16, button->width());
    }

    // The filter names no capitals, yet a capitalised picture is listed.
    const QString camera = savePicture(QDir(dir.path()), QStringLiteral("b.JPG"), Qt::blue);
    ASSERT_FALSE(camera.isEmpty());
    // The picture was saved while the dialog was already open, so the list has to notice the new
    // file as well as accept its ending.
    EXPECT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("b.JPG")).isValid(); }));

    cancelWithEscape(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(Languages, FileDialogLanguage,
                         ::testing::Values(DialogCase{"en", "Folder"},
                                           DialogCase{"ar", "\u0645\u062c\u0644\u0651\u062f"},
                                           DialogCase{"es", "Carpeta"}),
                         [](const ::testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.language); });

// Every text of Qt's file dialog in the interface language, also where Qt
// ships no translation: labels, buttons, tool tips, names read aloud, the
// list's columns and its context menu. Qt's own files still serve the
// languages they cover.
struct TextsCase {
    const char *language;
    const char *title;
    const char *lookIn;
    const char *fileName;
    const char *fileType;
    const char *open;
    // Without the Alt key's mark, which only some desktops add.
    const char *cancel;
    const char *dateColumn;
    const char *backTip;
    const char *renameItem;
    // As the list names a picture's type.
    const char *pngType;
    // Where the language's word is the English one.
    const char *sameAsEnglish;
};

void PrintTo(const TextsCase &c, std::ostream *os)
{
    *os << c.language;
}

// Collects the dialog's texts in maps keyed by place, such as "backButton.tip", "column3" or
// "menu.qt_rename_action", so that the same place can be compared between two languages.
class FileDialogTexts : public InterfaceLanguageTest<TextsCase> {
protected:
    // What the dialog shows, by where it shows it.
    static QMap<QString, QString> shownTexts(QFileDialog *dialog)
    {
        QMap<QString, QString> texts;
        texts.insert(QStringLiteral("title"), dialog->windowTitle());
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        for (QWidget *widget : dialog->findChildren<QWidget *>()) {
            // Asks whether the widget shows whenever the dialog does; the texts of parts hidden
            // within it are seen by nobody.
            if (!widget->isVisibleTo(dialog))
                continue;
            QString where = widget->objectName();
            // Buttons in the button box are keyed by their role instead of their object name. A
            // role other than AcceptRole counts as "reject", so two such buttons would share a key
            // and the later one would replace the earlier.
            if (auto *button = qobject_cast<QAbstractButton *>(widget); button && buttons && buttons->isAncestorOf(button))
                where = buttons->buttonRole(button) == QDialogButtonBox::AcceptRole ? QStringLiteral("accept")
                                                                                     : QStringLiteral("reject");
            if (where.isEmpty())
                continue;
            // An empty text gets no key, so a key such as "backButton.tip" in the map means that
            // the tool tip has a text.
            const auto add = [&](const char *what, const QString &text) {
                if (!text.isEmpty())
                    texts.insert(where + u'.' + QLatin1String(what), text);
            };
            if (auto *label = qobject_cast<QLabel *>(widget))
                add("text", label->text());
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                add("text", button->text());
            add("tip", widget->toolTip());
            add("name", widget->accessibleName());
            add("description", widget->accessibleDescription());
        }
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        for (int column = 0; tree && column < tree->header()->count(); ++column)
            texts.insert(QStringLiteral("column%1").arg(column),
                         tree->model()->headerData(column, Qt::Horizontal).toString());
        return texts;
    }

    // The entries of the menu a right click on the list's first entry opens.
    static QMap<QString, QString> contextMenuTexts(QFileDialog *dialog)
    {
        QMap<QString, QString> texts;
        // The dialog has a list and a tree for the same files; the one that is visible takes the
        // click.
        QAbstractItemView *view = nullptr;
        for (auto *candidate : dialog->findChildren<QAbstractItemView *>())
            if (candidate->isVisible() && (candidate->objectName() == QLatin1String("listView") ||
                                           candidate->objectName() == QLatin1String("treeView")))
                view = candidate;
        // Without a visible view or a first entry there is nothing to click on, and the empty map
        // tells the caller so.
        if (!view || !waitUntil([&] { return view->model()->rowCount(view->rootIndex()) > 0; }))
            return texts;
        // Read and closed once it shows, whether it runs its own loop or not.
        QTimer poll;
        // A menu that runs its own event loop keeps the click below from returning until it
        // closes. The timer goes on firing inside that loop, so the menu can be read and closed
        // from there.
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Not open yet: the timer stays on and looks again 10 milliseconds later.
            if (!menu)
                return;
            for (const QAction *action : menu->actions())
                if (!action->isSeparator() && action->isVisible())
                    texts.insert(QStringLiteral("menu.") + action->objectName(), action->text());
            // The stopped timer is the sign the wait below looks for. It stops before Escape is
            // sent, so events handled while the menu closes cannot lead in here again.
            poll.stop();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        poll.start();
        // Through the window, as a click arrives from the screen.
        const QPoint spot = view->visualRect(view->model()->index(0, 0, view->rootIndex())).center();
        // visualRect() is in the viewport's coordinates, while the click goes to the dialog's
        // window, so the spot is mapped to the dialog first.
        QTest::mouseClick(dialog->windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(dialog, spot));
        // Ends at once if the menu was read during the click. If no menu came, the map stays
        // empty.
        waitUntil([&] { return !poll.isActive(); });
        return texts;
    }
};

// Works in three steps: some places are compared with the exact words of the case, then all texts
// are searched for badly placed Alt marks, and last the whole set is compared with the dialog's
// English texts.
TEST_P(FileDialogTexts, EveryTextInTheInterfaceLanguage)
{
    const TextsCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(savePicture(QDir(dir.path()), QStringLiteral("a.png"), Qt::red).isEmpty());
    QWidget host;
    QPointer<QFileDialog> dialog = openPictureDialog(host, QSize(420, 700), dir.path());
    ASSERT_NE(dialog, nullptr);
    QApplication::setActiveWindow(dialog);

    QMap<QString, QString> shown = shownTexts(dialog);
    const QMap<QString, QString> menu = contextMenuTexts(dialog);
    ASSERT_FALSE(menu.isEmpty()) << "no context menu";
    // The menu's keys start with "menu.", which keeps them apart from those of the widgets.
    shown.insert(menu);
    const auto expect = [&](const char *where, const char *text) {
        EXPECT_EQ(shown.value(QLatin1String(where)), QString::fromUtf8(text)) << where;
    };
    expect("title", c.title);
    expect("lookInLabel.text", c.lookIn);
    expect("fileNameLabel.text", c.fileName);
    expect("fileTypeLabel.text", c.fileType);
    expect("accept.text", c.open);
    // The mark is taken out of the shown text only, as the expected word has none: "&Cancel" and
    // "Cancel" both match.
    EXPECT_EQ(shown.value(QStringLiteral("reject.text")).remove(u'&'), QString::fromUtf8(c.cancel));
    expect("column3", c.dateColumn);
    expect("backButton.tip", c.backTip);
    expect("menu.qt_rename_action", c.renameItem);
    // The letter marked for the Alt key stands apart from the words whose
    // letters join, or the underline splits them.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        for (qsizetype at = it.value().indexOf(u'&'); at >= 0 && at + 1 < it.value().size();
             at = it.value().indexOf(u'&', at + 2)) {
            // In "&Open" this is the O. The search then goes on two characters later, so a doubled
            // "&&" is passed over as a pair, and a mark at the very end has no letter and ends the
            // loop.
            const QChar marked = it.value().at(at + 1);
            EXPECT_TRUE(marked.script() != QChar::Script_Arabic && marked.script() != QChar::Script_Devanagari)
                << it.key().toStdString();
        }
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const auto *delegate = dynamic_cast<const FileListDelegate *>(tree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The folder holds a.png alone, so row 0 is the picture; column 2 is its type.
    const QModelIndex picture = tree->model()->index(0, 2, tree->rootIndex());
    EXPECT_EQ(delegate->shownText(picture), isolated(QString::fromUtf8(c.pngType)));

    // Nothing else is left in English: the same dialog once Qt's texts are
    // taken away shows its English texts, each one different.
    if (QLatin1String(c.language) != QLatin1String("en")) {
        // The field holds keys of the map, parted by spaces: "column0" for German excuses the name
        // column. An empty field gives an empty list and excuses nothing.
        const QStringList same = QString::fromLatin1(c.sameAsEnglish).split(u' ', Qt::SkipEmptyParts);
        // Qt tells open widgets when a translator is removed, so this same dialog changes its
        // texts, and the title shows when it has. The translated texts are already in shown and
        // stay as they were read.
        QCoreApplication::removeTranslator(&translator_);
        ASSERT_TRUE(waitUntil([&] { return dialog->windowTitle() == QLatin1String("Open"); }));
        QMap<QString, QString> english = shownTexts(dialog);
        english.insert(contextMenuTexts(dialog));
        // A lower limit, so the comparison cannot pass merely because hardly any text was found.
        EXPECT_GE(english.size(), 20);
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (it.key() == QLatin1String("fileTypeCombo.text") || same.contains(it.key()))
                continue;
            // Checked apart from the text, because value() gives an empty string for a missing
            // key, and that differs from the English text too.
            EXPECT_TRUE(shown.contains(it.key())) << it.key().toStdString();
            EXPECT_NE(shown.value(it.key()), it.value()) << it.key().toStdString() << " stays in English";
        }
    }
    cancelWithEscape(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FileDialogTexts,
    ::testing::Values(
        TextsCase{"en", "Open", "Look in:", "File &name:", "Files of type:", "&Open", "Cancel", "Date Modified",
                  "Back", "&Rename", "PNG image", ""},
        TextsCase{"hi", "खोलें", "इसमें देखें:", "फ़ाइल का नाम (&N):", "फ़ाइल का प्रकार:", "खोलें (&O)", "रद्द करें",
                  "बदलने की तिथि", "पीछे", "नाम बदलें (&R)", "PNG छवि", ""},
        TextsCase{"ro", "Deschide", "Caută în:", "&Nume fișier:", "Fișiere de tipul:", "&Deschide", "Anulează",
                  "Data modificării", "Înapoi", "&Redenumește", "Imagine PNG", ""},
        TextsCase{"sv", "Öppna", "Leta i:", "Fil&namn:", "Filer av typen:", "&Öppna", "Avbryt", "Ändringsdatum",
                  "Bakåt", "&Byt namn", "PNG-bild", ""},
        TextsCase{"de", "Öffnen", "Suchen in:", "Datei&name:", "Dateien des Typs:", "&Öffnen", "Abbrechen",
                  "Änderungsdatum", "Zurück", "&Umbenennen", "PNG-Bild", "column0"},
        TextsCase{"ar", "\u0627\u0641\u062a\u062d", "\u0627\u0639\u062b\u0631 \u0641\u064a:",
                  "\u0627\u0633\u0645 \u0627\u0644\u0645\u0644\u0641\u0651 (&N):",
                  "\u0627\u0644\u0645\u0644\u0641\u0651\u0627\u062a \u0645\u0646 \u0627\u0644\u0646\u0651\u0648\u0639:",
                  "\u0627\u0641\u062a\u062d (&O)", "\u0623\u0644\u063a\u0650",
                  "\u062a\u0627\u0631\u064a\u062e \u0627\u0644\u062a\u0651\u0639\u062f\u064a\u0644", "\u0627\u0631\u062c\u0639",
                  "\u0623\u0639\u062f \u0627\u0644\u062a\u0651\u0633\u0645\u064a\u0629 (&R)",
                  "\u0635\u0648\u0631\u0629 PNG", ""}),
    [](const ::testing::TestParamInfo<TextsCase> &info) { return std::string(info.param.language); });

// In every language the dialog opens wide enough for its columns, each
// column holds its title and what it shows, and the side bar and the
// buttons hold their texts.
class FileDialogWidths : public InterfaceLanguageTest<QString> {};

TEST_P(FileDialogWidths, ColumnsAndButtonsHoldTheirTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Album")));
    ASSERT_FALSE(savePicture(QDir(dir.path()), QStringLiteral("a.png"), Qt::red).isEmpty());
    QWidget host;
    QPointer<QFileDialog> dialog = openPictureDialog(host, QSize(1280, 800), dir.path());
    ASSERT_NE(dialog, nullptr);
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    // Exactly the folder and the picture: the loops below read rows 0 and 1 without asking again.
    ASSERT_TRUE(waitUntil([&] { return tree->model()->rowCount(tree->rootIndex()) == 2; }));

    QHeaderView *header = tree->header();
    const auto *delegate = dynamic_cast<const FileListDelegate *>(tree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Starts at 1, so the name column is not held to the width of its text.
    for (int column = 1; column < header->count(); ++column) {
        const QString title = tree->model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        EXPECT_LE(header->fontMetrics().horizontalAdvance(title) + 16, header->sectionSize(column))
            << "the title is cut";
        for (int row = 0; row < 2; ++row) {
            const QModelIndex cell = tree->model()->index(row, column, tree->rootIndex());
            EXPECT_LE(tree->fontMetrics().horizontalAdvance(delegate->shownText(cell)) + 8, header->sectionSize(column))
                << delegate->shownText(cell).toStdString() << " is cut";
        }
    }
    // Short of the screen's width.
    const int screenWidth = dialog->screen()->availableGeometry().width();
    // Either the columns fit, or the dialog is already as wide as the screen and has no room to
    // grow. The second case keeps long titles on a small screen from failing the test.
    EXPECT_TRUE(waitUntil([&] {
        return header->length() <= tree->viewport()->width() || dialog->frameGeometry().width() >= screenWidth;
    })) << header->length() << " in " << tree->viewport()->width() << ", the dialog " << dialog->width();

    // The side bar's places read whole.
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_GT(sidebar->model()->rowCount(), 0);
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
        const QModelIndex place = sidebar->model()->index(row, 0);
        SCOPED_TRACE(place.data().toString().toStdString());
        // The entry's left edge and the width it asks for must end inside the viewport: from 4
        // with a wish of 90, the viewport has to be at least 94 wide.
        EXPECT_LE(sidebar->visualRect(place).left() + sidebar->sizeHintForIndex(place).width(),
                  sidebar->viewport()->width());
    }

    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton *button : buttons->buttons()) {
        // The mark for the Alt key takes no room of its own on the button, so "&Open" is measured
        // as "Open".
        const QString text = QString(button->text()).remove(u'&');
        SCOPED_TRACE(text.toStdString());
        EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 16, button->width());
        EXPECT_LE(button->fontMetrics().height(), button->height());
    }
    cancelWithEscape(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

// A language added to languageKeys is tested here without further work. Its key becomes part of
// the test's name, so it may hold only letters, digits and underscores and must not occur twice.
INSTANTIATE_TEST_SUITE_P(Languages, FileDialogWidths, ::testing::ValuesIn(languageKeys),
                         [](const ::testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

// Runs each parameterised PickerTest twice, with false as "Light" and true as "Dark".
INSTANTIATE_TEST_SUITE_P(Themes, PickerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Dark" : "Light"; });

} // namespace test_pickers
