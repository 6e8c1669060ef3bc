// The calculators page: its route, tabs and sideways drag, the width of
// its column, and its texts in another language.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/fittools/tools_1rm_section.h"
#include "page/fittools/tools_imc_section.h"
#include "page/fittools/tools_pulso_section.h"
#include "page/fittools/utils_page.h"
#include "routes/app_routes.h"
#include "widget/kit/pager.h"
#include "widget/widget_test_support.h"

#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace test_utils_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Each test gets its own page, 420 by 800 and already shown, so visibility, focus and geometry can
// be checked straight away.
class UtilsPageTest : public ::testing::Test {
protected:
    // The messages and the user are set before the page is built, so it starts from the default
    // texts and a metric user.
    void SetUp() override
    {
        intl::resetMessagesForTests();
        globalCurrentUser = User();
        globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
        page = std::make_unique<UtilsPage>();
        page->resize(420, 800);
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, while the user and messages it was built with still stand.
        // Resetting them afterwards keeps a language loaded by one test out of the next.
        page.reset();
        globalCurrentUser = User();
        intl::resetMessagesForTests();
    }

    // Looked up by object name at each call and null when nothing has that name. The callers use
    // it unchecked.
    Pager *view() const { return page->findChild<Pager *>(QStringLiteral("calculatorView")); }

    // Waits for the slide to end.
    void swipe(QWidget *on, QPointF from, QPointF to)
    {
        // A drag that turns nothing starts no slide, so the wait then ends at once. A failed
        // assertion here leaves this helper but not the test that called it.
        drag(on, from, to);
        ASSERT_TRUE(waitUntil([&] { return !view()->isSliding(); }));
    }

    std::unique_ptr<UtilsPage> page;
};

TEST_F(UtilsPageTest, TheRouteOpensTheToolsPage)
{
    // The route's builder hands back a plain widget, which this pointer owns and deletes. The cast
    // below is what proves its type.
    const std::unique_ptr<QWidget> built(AppRoutes::routes().at(QStringLiteral("/utils"))(QVariant()));
    auto *utils = qobject_cast<UtilsPage *>(built.get());
    ASSERT_NE(utils, nullptr);
    EXPECT_EQ(utils->title(), S::current().utilsPageTools());
}

TEST_F(UtilsPageTest, FiveTabsInOrderOverTheirCalculators)
{
    // Both arrays follow the tab order and hold five entries. The loop runs to TabCount, so a new
    // tab needs an entry in each.
    const S &s = S::current();
    const QString labels[] = {s.utilsIMCLabel(), s.utilsComplexionLabel(), s.utilsIdealWeightLabel(),
                              s.utilsPulseLabel(), s.utils1RMLabel()};
    const char *sections[] = {"toolsIMCSection", "toolsComplexionSection", "toolsPesoidealSection",
                              "toolsPulsoSection", "tools1rmSection"};
    ASSERT_EQ(page->tabBar()->count(), UtilsPage::TabCount);
    for (int i = 0; i < UtilsPage::TabCount; ++i) {
        EXPECT_EQ(page->tabBar()->tabText(i), labels[i]);
        EXPECT_EQ(page->section(i)->objectName(), QLatin1String(sections[i]));
    }
    // Equal widths.
    EXPECT_NEAR(page->tabBar()->tab(0)->width(), page->tabBar()->tab(3)->width(), 1);

    EXPECT_EQ(page->currentIndex(), UtilsPage::Imc);
    page->tabBar()->tab(UtilsPage::Pulse)->click();
    // The index changes with the click itself, before the slide has ended. The section's
    // visibility is checked after the wait.
    EXPECT_EQ(view()->currentIndex(), UtilsPage::Pulse);
    EXPECT_TRUE(waitUntil([&] { return !view()->isSliding(); }));
    EXPECT_TRUE(page->section(UtilsPage::Pulse)->isVisible());
    EXPECT_TRUE(page->tabBar()->tab(UtilsPage::Pulse)->isChecked());
    EXPECT_FALSE(page->tabBar()->tab(UtilsPage::Imc)->isChecked());
}

TEST_F(UtilsPageTest, ASidewaysDragTurnsOnePage)
{
    QWidget *stack = view();
    const QPointF middle(stack->width() / 2.0, 200);
    // Dragged to the left from the calculator's background: the next
    // calculator, and the tab bar follows.
    QWidget *column = static_cast<CalculatorSection *>(page->section(UtilsPage::Imc))->column();
    // A point just inside the column's top left corner, in the coordinates of the stack that
    // receives the drag.
    const QPointF corner = column->mapTo(stack, QPointF(20, 4));
    // The pointer goes 120 to the left and 10 down, so a slightly slanted drag still counts as
    // sideways.
    swipe(stack, corner + QPointF(120, 0), corner + QPointF(0, 10));
    EXPECT_EQ(page->currentIndex(), UtilsPage::Complexion);
    EXPECT_TRUE(page->tabBar()->tab(UtilsPage::Complexion)->isChecked());
    EXPECT_TRUE(page->section(UtilsPage::Complexion)->isVisible());
    EXPECT_FALSE(page->section(UtilsPage::Imc)->isVisible());
    // Too short or too steep a drag turns nothing.
    swipe(stack, middle, middle - QPointF(30, 0));
    // Thirty to the left but 100 up, against the level 30 of the line above.
    swipe(stack, middle, middle - QPointF(30, 100));
    EXPECT_EQ(page->currentIndex(), UtilsPage::Complexion);
    // To the right goes back one page, from Complexion to Imc.
    swipe(stack, middle, middle + QPointF(120, 0));
    EXPECT_EQ(page->currentIndex(), UtilsPage::Imc);
    // There is nothing before the first.
    swipe(stack, middle, middle + QPointF(120, 0));
    EXPECT_EQ(page->currentIndex(), UtilsPage::Imc);
}

TEST_F(UtilsPageTest, AClickBesideTheFieldsTakesTheirFocus)
{
    auto *imc = static_cast<ToolsIMCSection *>(page->section(UtilsPage::Imc));
    // A field can hold the keyboard focus only in an active window, and activation may take a
    // moment, hence the wait below.
    page->activateWindow();
    imc->heightField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return imc->heightField()->hasFocus(); }));
    QWidget *column = imc->column();
    // Four pixels in from the top right corner, where the column shows its own background and no
    // field.
    click(column, QPointF(column->width() - 4, 4));
    EXPECT_FALSE(imc->heightField()->hasFocus());
    // The weight field is checked too, so that focus merely moving on to the other field does not
    // pass.
    EXPECT_FALSE(imc->weightField()->hasFocus());
}

TEST_F(UtilsPageTest, AWideBodyCentresAnEightHundredColumn)
{
    auto *section = static_cast<CalculatorSection *>(page->section(UtilsPage::Imc));
    // One pixel past 1000, the widest page whose column still fills it. At 1001 the column is 800
    // wide and 201 pixels are left over, about 100 on each side.
    page->resize(1001, 2000);
    // The new size reaches the nested layouts through events, so these have to run before any
    // width is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(section->width(), 1001);
    EXPECT_EQ(section->column()->width(), CalculatorSection::kColumnWidth);
    const QPoint left = section->column()->mapTo(section, QPoint(0, 0));
    EXPECT_NEAR(left.x(), (1001 - 800) / 2, 1);

    page->resize(1000, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(section->column()->width(), section->scrollArea()->viewport()->width());

    // From wide straight to narrow: the whole width again, nothing cut off.
    page->resize(1280, 2000);
    QCoreApplication::processEvents();
    page->resize(360, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(section->column()->width(), section->scrollArea()->viewport()->width());
    // The scrolled widget has to shrink along with the column: if it kept a width from the wide
    // page, the content would reach past the viewport.
    EXPECT_EQ(section->scrollArea()->widget()->width(), section->scrollArea()->viewport()->width());
}

TEST_F(UtilsPageTest, TextsFollowTheLanguage)
{
    auto *imc = static_cast<ToolsIMCSection *>(page->section(UtilsPage::Imc));
    imc->heightField()->setText(QStringLiteral("175"));
    imc->weightField()->setText(QStringLiteral("70"));
    // With 175 cm and 70 kg the index is 70 / (1.75 * 1.75) = 22.857, shown as 22.86.
    imc->calcularIMC();
    const QString english = imc->resultLine();

    S::load(AppLocale{QStringLiteral("es"), std::nullopt, std::nullopt});
    // Loading the language swaps the strings, and the page rewrites its texts on this event, which
    // the test sends by hand.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page.get(), &change);

    const S &s = S::current();
    EXPECT_EQ(page->title(), s.utilsPageTools());
    EXPECT_EQ(page->tabBar()->tabText(UtilsPage::OneRepMax), s.utils1RMLabel());
    EXPECT_EQ(imc->heightField()->label(), s.textfieldUserHeightLabel());
    EXPECT_EQ(imc->calculateButton()->text(), s.utilsButtonCalculate());
    // A result already on show is worded anew in the new language with the same number, not
    // cleared. The number is wrapped by isolated(), so the expected text must wrap it too.
    EXPECT_EQ(imc->resultLine(),
              s.utilsTextResult() + QStringLiteral(": ") + isolated(QStringLiteral("22.86")) + QStringLiteral(" (") +
                  s.utilsIMC4() + u')');
    // Guards against a pass in which the line never changed from the one before the switch.
    EXPECT_NE(imc->resultLine(), english);
    auto *pulse = static_cast<ToolsPulsoSection *>(page->section(UtilsPage::Pulse));
    EXPECT_EQ(pulse->countdownButton()->text(), s.utilsPulseStartCount());
}

} // namespace

} // namespace test_utils_page
