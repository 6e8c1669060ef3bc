// The keyboard focus mark of every kind of control, in both themes: it
// stands out at least 3:1 from what it covers and keeps the control's size.
#include "page/home/shell_widgets.h"
#include "page/home/side_panel.h"
#include "page/home/today_card_parts.h"
#include "styles/app_theme.h"
#include "styles/focus_visibility.h"
#include "support/theme_restorer.h"
#include "support/pixel_measures.h"
#include "support/wait_until.h"
#include "generated/l10n.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/settings_row.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace test_focus_marks {

using namespace trevalo;
using namespace trevalo::testing;

namespace {


// A control made on a page of the test window. host is the window that
// shows it when that is another one (a dialog), parking a widget of that
// window to hold the focus before it moves to the control.
struct Built {
    // Null when a builder does not find its control; the test stops there before using it.
    QWidget *control = nullptr;
    QWidget *host = nullptr;
    QWidget *parking = nullptr;
};

// Passing no variant leaves the property unset, which gives the default button. The page must
// already have a layout.
QPushButton *pushButton(QWidget *page, const char *variant)
{
    auto *button = new QPushButton(QStringLiteral("Save"), page);
    if (variant)
        button->setProperty(style::kVariant, variant);
    page->layout()->addWidget(button);
    return button;
}

// Takes the focus before the control does, so that the control can be pictured without it. The
// strong policy also makes it a stop for Tab.
QWidget *focusParking(QWidget *parent)
{
    auto *parking = new QWidget(parent);
    parking->setObjectName(QStringLiteral("parking"));
    parking->setFocusPolicy(Qt::StrongFocus);
    parking->setFixedSize(8, 8);
    return parking;
}

struct Kind {
    // Becomes part of the test's name, so it must be unique and hold just letters and digits.
    const char *name;
    // Called once per test and after the theme is applied, so the control is made under the theme
    // it is measured in.
    std::function<Built(QWidget *page)> build;
};

const Kind kKinds[] = {
    {"TitleBarButton",
     [](QWidget *page) {
         auto *scaffold = new PageScaffold([] { return QStringLiteral("Diets"); }, new QWidget, page);
         QToolButton *reload = titleBarButton(QStringLiteral("refresh"), QStringLiteral("reloadButton"), &S::buttonReload, nullptr);
         scaffold->addAction(reload);
         page->layout()->addWidget(scaffold);
         return Built{reload};
     }},
    {"FlatIconButton",
     [](QWidget *page) {
         QToolButton *edit = flatIconButton("editButton", QStringLiteral("edit"), &S::buttonEdit, page);
         page->layout()->addWidget(edit);
         return Built{edit};
     }},
    {"CircleIconButton",
     [](QWidget *page) {
         QToolButton *remove = flatIconButton("removeButton", QStringLiteral("delete"), &S::buttonDelete, page);
         remove->setProperty(style::kVariant, "circle");
         page->layout()->addWidget(remove);
         return Built{remove};
     }},
    {"RaisedButton", [](QWidget *page) { return Built{pushButton(page, nullptr)}; }},
    {"ErrorButton", [](QWidget *page) { return Built{pushButton(page, "error")}; }},
    {"OutlinedButton", [](QWidget *page) { return Built{pushButton(page, "outlined")}; }},
    {"FloatingActionButton",
     [](QWidget *page) {
         // The button is not put into the layout, so the page would have no height of its own to
         // hold it.
         page->setMinimumHeight(100);
         QPushButton *add = floatingActionButton(page, QStringLiteral("add"), QStringLiteral("addButton"));
         // A child made after its window is shown stays hidden until it is shown itself or a
         // layout does it.
         add->show();
         return Built{add};
     }},
    {"Toggle",
     [](QWidget *page) {
         QPushButton *toggle = pushButton(page, nullptr);
         toggle->setProperty("toggle", true);
         toggle->setCheckable(true);
         return Built{toggle};
     }},
    {"CheckedToggle",
     [](QWidget *page) {
         QPushButton *toggle = pushButton(page, nullptr);
         toggle->setProperty("toggle", true);
         toggle->setCheckable(true);
         // Tested apart from the unchecked toggle because the mark has to stand out from the
         // checked look as well.
         toggle->setChecked(true);
         return Built{toggle};
     }},
    {"DialogTextButton",
     [](QWidget *page) {
         auto *dialog = new AppDialog(page, QStringLiteral("Delete the diet?"));
         // Tab stays within one window, so the focus has to start inside the dialog; the test
         // window's own parking widget would not lead here.
         QWidget *parking = focusParking(dialog);
         dialog->addContent(parking);
         const QList<QPushButton *> buttons =
             dialog->addButtonRow({{QStringLiteral("No"), "text", QDialog::Rejected}, {QStringLiteral("Yes")}});
         // Shown and not executed, so the builder returns while the dialog is open. The test
         // closes it at the end.
         dialog->show();
         return Built{buttons.at(0), dialog, parking};
     }},
    {"Switch",
     [](QWidget *page) {
         auto *box = new QCheckBox(QStringLiteral("Notifications"), page);
         box->setProperty(style::kSwitch, true);
         page->layout()->addWidget(box);
         return Built{box};
     }},
    {"CheckBox",
     [](QWidget *page) {
         auto *box = new QCheckBox(QStringLiteral("Remember me"), page);
         page->layout()->addWidget(box);
         return Built{box};
     }},
    {"CheckedCheckBox",
     [](QWidget *page) {
         auto *box = new QCheckBox(QStringLiteral("Remember me"), page);
         box->setChecked(true);
         page->layout()->addWidget(box);
         return Built{box};
     }},
    {"RadioButton",
     [](QWidget *page) {
         auto *radio = new QRadioButton(QStringLiteral("Kilograms"), page);
         page->layout()->addWidget(radio);
         return Built{radio};
     }},
    {"ComboBox",
     [](QWidget *page) {
         auto *combo = new QComboBox(page);
         combo->addItems({QStringLiteral("Monday"), QStringLiteral("Tuesday")});
         page->layout()->addWidget(combo);
         return Built{combo};
     }},
    {"TextField",
     [](QWidget *page) {
         // Empty: Tab selects a field's text, whose highlight is no mark.
         auto *field = new QLineEdit(page);
         field->setPlaceholderText(QStringLiteral("User name"));
         page->layout()->addWidget(field);
         return Built{field};
     }},
    {"SidebarEntry",
     [](QWidget *page) {
         // Stands on a bar in the primary colour, so the mark is measured against that and not
         // against the page.
         auto *sidebar = new ColoredBar([] { return currentTheme().scheme.primary; }, page);
         sidebar->setObjectName(QStringLiteral("sidebar"));
         sidebar->setProperty(kPrimaryBar, true);
         auto *column = new QVBoxLayout(sidebar);
         MenuOption option;
         option.title = QStringLiteral("Diets");
         option.iconAsset = QStringLiteral(":/assets/icons/add.svg");
         auto *entry = new MenuEntryButton(option, false, false, sidebar);
         column->addWidget(entry);
         page->layout()->addWidget(sidebar);
         return Built{entry};
     }},
    {"SidePanelRow",
     [](QWidget *page) {
         // Widens the page first, so that the panel has room to slide in completely.
         page->setMinimumSize(360, 560);
         auto *panel = new SidePanel(page);
         panel->open();
         auto *slide = panel->findChild<QVariantAnimation *>();
         // Waits both for the animation to stop and for the panel's right edge to be inside the
         // page: the animation may not have started yet, and a panel still moving would count as
         // changed pixels. Without an animation the wait fails instead of passing at once.
         EXPECT_TRUE(waitUntil([&] {
             return slide && slide->state() == QAbstractAnimation::Stopped
                 && panel->panel()->x() + panel->panel()->width() <= page->width();
         })) << "the panel slides in";
         // The panel lies in the test window, so host stays null, but Tab starts from the panel to
         // reach the row inside it.
         return Built{panel->findChild<QPushButton *>(QStringLiteral("panelProfile")), nullptr, panel};
     }},
    {"SettingsRowThemeButton",
     [](QWidget *page) {
         QWidget *row = rowSettingsAppAndVersion(page, page);
         page->layout()->addWidget(row);
         return Built{row->findChild<QToolButton *>(QStringLiteral("themeButton"))};
     }},
    {"TodayDayArrow",
     [](QWidget *page) {
         auto *arrow = new today::ArrowButton(QStringLiteral("arrow_forward"), page);
         page->layout()->addWidget(arrow);
         return Built{arrow};
     }},
};

using Case = std::tuple<Kind, bool>;

void PrintTo(const Kind &kind, std::ostream *os)
{
    *os << kind.name;
}

// Takes the same area before and after, so the two pictures can be compared pixel by pixel.
QImage grabAround(QWidget *control, QWidget *host)
{
    // 4 around the control: a ring outside it would show there.
    const QRect area(control->mapTo(host, QPoint(-4, -4)), control->size() + QSize(8, 8));
    // Brought to one format without alpha, so equal colours compare as equal numbers.
    return host->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

class FocusMark : public ::testing::TestWithParam<Case> {
protected:
    // A member, so it spans the whole test, including the change of theme at its start.
    ThemeRestorer restorer;
};

// Within 24 on each channel separately: a red of 100 matches 124 but not 125, however close the
// other two are.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
           std::abs(qBlue(a) - qBlue(b)) <= 24;
}

} // namespace

// The control is reached with Tab from a widget before it. The pixels that
// changed form the mark: mostly of one colour, going round the control, and
// at least 3:1 from each colour it covers.
TEST_P(FocusMark, StandsOutFromWhatItCoversAndKeepsTheSize)
{
    const auto &[kind, dark] = GetParam();
    // Comes before any widget is made, so nothing in the pictures is left from another theme.
    applyTheme(dark ? darkTheme() : lightTheme());

    QWidget window;
    // A plain QWidget does not paint a background from the style sheet without this.
    window.setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(&window);
    // Made before the page: by default Tab goes in the order of creation, so it leads from here
    // into the page.
    QWidget *parking = focusParking(&window);
    column->addWidget(parking);
    auto *page = new QWidget(&window);
    // The builders add their control to this layout.
    new QVBoxLayout(page);
    column->addWidget(page);
    column->addStretch(1);
    window.resize(420, 260);
    window.show();
    // The window is already visible, so a builder must get its control shown, by the layout or by
    // itself.
    const Built built = kind.build(page);
    QWidget *control = built.control;
    ASSERT_NE(control, nullptr);
    QWidget *host = built.host ? built.host : &window;
    if (built.parking)
        parking = built.parking;
    host->activateWindow();
    // A window that is not active has no focus widget to show, so without this wait the pictures
    // could come out alike.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host, 20000));
    QApplication::processEvents();

    parking->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Guards the first picture: a control that had the focus already would give no difference to
    // measure.
    ASSERT_FALSE(control->hasFocus());
    // Serves twice: the size must not change with the focus, and width plus height is the least
    // number of mark pixels asked for. A control of 64 x 32 needs 96.
    const QSize size = control->size();
    const QRect geometry = control->geometry();
    const QImage before = grabAround(control, host);

    // Uses real Tab presses, since the mark depends on how the focus arrives. Other controls may
    // lie in between, so up to 12 presses are allowed; the loop also ends if nothing has the
    // focus.
    for (int i = 0; i < 12 && !control->hasFocus() && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(control->hasFocus()) << "Tab reaches the control";
    QApplication::processEvents();
    const QImage after = grabAround(control, host);
    EXPECT_EQ(control->size(), size);
    // Geometry adds the position, so a mark that pushes the control aside fails even when its size
    // is kept.
    EXPECT_EQ(control->geometry(), geometry) << "the mark moves nothing";

    // First pass: counts the new colours of all changed pixels to find the mark's own.
    std::map<QRgb, int> markColours;
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++markColours[after.pixel(x, y)];
                ++changed;
            }
        }
    }
    // Also protects the next step, which reads the largest entry of the map and needs at least
    // one.
    ASSERT_GT(changed, 0) << "the focus shows";
    // The commonest new colour is the mark's. The blends along its edges spread over many colours
    // with few pixels each, so they do not win.
    const QRgb markColour = std::max_element(markColours.begin(), markColours.end(), [](const auto &a, const auto &b) {
                                return a.second < b.second;
                            })->first;
    // The pixels that changed to the mark's colour (give or take the blend of
    // a curve's edge) and the colours they had before.
    int markPixels = 0;
    // Keyed by the colour before the change, which is what the mark has to stand out from.
    std::map<QRgb, int> covered;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            // Both conditions count: a pixel that had the mark's colour all along was not covered
            // by it, and one that changed to another colour belongs to some other change.
            if (before.pixel(x, y) != after.pixel(x, y) && near(after.pixel(x, y), markColour)) {
                ++markPixels;
                ++covered[before.pixel(x, y)];
            }
        }
    }
    // The mark goes round the control: a line at least as long as half its
    // outline.
    EXPECT_GE(markPixels, size.width() + size.height())
        << "mark colour " << QColor(markColour).name().toStdString() << " on " << markPixels << " pixels";
    for (const auto &[colour, count] : covered) {
        // Leaves out a colour under less than a fifth of the mark: with 200 mark pixels, 39 are
        // skipped and 40 are checked.
        if (count * 5 < markPixels)
            continue; // a few pixels of blended corners
        // Each colour is judged by itself, so a mark lying across the control and the page must
        // stand out from both, not on average.
        EXPECT_GE(contrast(markColour, colour), 3.0)
            << "mark " << QColor(markColour).name().toStdString() << " over " << QColor(colour).name().toStdString()
            << " (" << count << " of " << markPixels << " pixels)";
    }
    if (built.host)
        built.host->close();
}

// Pairs each kind with false and true, for the light and the dark theme; the name puts the two
// together, as in "SwitchDark".
INSTANTIATE_TEST_SUITE_P(Controls, FocusMark, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Dark" : "Light");
                         });

// A click focuses a button or a check box as before but shows no mark
// (tool buttons take no focus from a click); the keyboard shows it.
TEST(FocusMarkAfterClick, ShowsOnlyAfterKeyboardUse)
{
    ThemeRestorer restorer;
    applyTheme(lightTheme());
    QWidget window;
    window.setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(&window);
    QWidget *parking = focusParking(&window);
    column->addWidget(parking);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    auto *button = new QPushButton(QStringLiteral("Save"), &window);
    button->setProperty(style::kVariant, "outlined");
    auto *field = new QLineEdit(&window);
    auto *box = new QCheckBox(QStringLiteral("Remember me"), &window);
    row->addWidget(button);
    // Stands between the button and the box, so Tab from the button has somewhere to go before
    // coming back.
    row->addWidget(field);
    row->addWidget(box);
    column->addStretch(1);
    window.resize(420, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));

    // The same steps for a button and a check box; the focus is parked again at the start of each
    // round, so they do not affect each other.
    for (QWidget *control : {static_cast<QWidget *>(button), static_cast<QWidget *>(box)}) {
        SCOPED_TRACE(control->metaObject()->className());
        parking->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // The picture both later ones are held against.
        const QImage unfocused = grabAround(control, &window);
        // Pressed and released off its centre, then the pointer leaves.
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(4, control->height() / 2));
        // Takes the pointer off the control, whose hover look would otherwise count as a
        // difference.
        QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
        QApplication::processEvents();
        // The click has ticked the box; it is unticked so that the tick does not differ from the
        // first picture.
        if (auto *check = qobject_cast<QCheckBox *>(control))
            check->setChecked(false);
        ASSERT_TRUE(control->hasFocus()) << "a click still focuses it";
        // Compared exactly, with no tolerance: a single changed pixel would be a mark.
        EXPECT_EQ(grabAround(control, &window), unfocused) << "no mark after a click";

        // Over to the next control and back.
        QTest::keyClick(control, Qt::Key_Tab);
        // Sent to whichever widget now has the focus. From the box, the last stop, Tab wraps round
        // to the start of the window and this brings it back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        // The control has the focus in both pictures; what differs is that it now came from the
        // keyboard.
        EXPECT_NE(grabAround(control, &window), unfocused) << "the keyboard shows the mark";
    }
}

} // namespace test_focus_marks
