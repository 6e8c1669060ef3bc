// The food detail pager: its start, paging through the snapshot it was
// handed, the amount rules of the field, slider and serving button, the
// nutrients for an amount, the information panel, and how few pages exist
// for a long list.

#include "controller/formatting.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/foods/food_page.h"
#include "support/detail_pager_fixture.h"
#include "support/painted_reading.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/pager.h"
#include "widget/kit/picture_info_card.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/post/training_info_item.h"
#include "widget/widget_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace test_food_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Fields not set here keep what Food::empty() gives them. The id is the title's length, so "Apple"
// gets 5 while "F0" and "F1" both get 2; the tests tell foods apart by title.
Food food(const QString &title, qint64 calories = 52, qint64 serving = 30)
{
    Food f = Food::empty();
    f.id = title.size();
    f.title = title;
    f.content = QStringLiteral("About ") + title;
    f.alimentoTipoDeAlimento = QStringLiteral("Frutas");
    f.alimentoCalorias = calories;
    f.alimentoGrasasTotales = 0.2;
    f.alimentoGrasasSaturadas = 0.1;
    f.alimentoProteinas = 0.3;
    f.alimentoHidratosDeCarbono = 14.0;
    f.alimentoAzucares = 10.4;
    f.alimentoRacion = serving;
    return f;
}

// Title, calories and serving all follow from the position, so a test can work out what to expect
// from an index: position 2 is "F2" with 102 calories and a serving of 30. Zero gives an empty
// list.
std::vector<Food> foods(int n)
{
    std::vector<Food> list;
    for (int i = 0; i < n; ++i)
        list.push_back(food(QStringLiteral("F%1").arg(i), 100 + i, 10 * (i + 1)));
    return list;
}

class FoodPageTest : public DetailPagerFixture<FoodPage, Food> {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }
    void TearDown() override
    {
        // The page goes first, while its messages are still in place. Objects it left to
        // deleteLater() would otherwise wait for an event loop and outlive the test, so their
        // deletion is forced before the messages are reset.
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        intl::resetMessagesForTests();
    }

    // Null when the pager has no page, as with an empty list. shownTitle() allows for that; the
    // helpers below it dereference the result, so they need an open page with at least one food.
    FoodDetailView *current() const { return page->view(page->currentIndex()); }
    QString shownTitle() const { return current() ? current()->food().title : QString(); }

    // The value the nutrient panel shows for a key.
    QString shownNutrient(const char *key) const
    {
        auto *tile = current()->nutrientPanel()->findChild<InfoTile *>(QString::fromLatin1(key));
        return tile ? tile->value() : QStringLiteral("<none>");
    }

    // Goes through key events rather than setText(), so the field's own limits on input take part.
    // Selecting all and pressing Backspace removes the 100 the field starts with; an empty text
    // therefore leaves the field cleared.
    void type(const QString &text)
    {
        OutlinedLineEdit *field = current()->amountField();
        field->setFocus();
        field->selectAll();
        sendKey(field, Qt::Key_Backspace, QString());
        // Qt's digit keys equal the character codes, so '5' passes through unchanged, while
        // lower-case letters are shifted onto Key_A onwards: 'b' becomes Key_B.
        for (const QChar c : text)
            sendKey(field, Qt::Key(c.unicode() >= 'a' ? Qt::Key_A + (c.unicode() - 'a') : c.unicode()), QString(c));
    }

    static void sendKey(QWidget *to, Qt::Key k, const QString &text)
    {
        // sendEvent() delivers at once and does not take ownership, so the events can live on the
        // stack and their effect is there for the caller's next check.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(to, &release);
    }
};

struct StartCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold no
    // blanks or punctuation.
    const char *name;
    int count;
    int start;
    int expected;
};

class FoodPageStartTest : public FoodPageTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(FoodPageStartTest, StartIndexIsClampedIntoTheList)
{
    open(foods(GetParam().count), GetParam().start);
    EXPECT_EQ(page->title(), S::current().foodsSectionLabelSingular());
    if (GetParam().count == 0) {
        EXPECT_EQ(page->pager()->count(), 0);
        EXPECT_EQ(current(), nullptr);
        auto *empty = page->pager()->findChild<QLabel *>(QStringLiteral("pagerEmpty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->text(), S::current().foodNotFound());
        // Nothing is compared afterwards: the key press just has to be survived by a pager without
        // pages. The return then keeps the empty case away from the checks below, which
        // dereference current().
        key(Qt::Key_Left);
        return;
    }
    // For PastTheEnd, four foods opened at 4 land on index 3, which is "F3" with a portion of 40.
    EXPECT_EQ(page->currentIndex(), GetParam().expected);
    EXPECT_EQ(shownTitle(), QStringLiteral("F%1").arg(GetParam().expected));
    // The serving of the food shown first is on its button from the start.
    EXPECT_EQ(page->portion(), 10 * (GetParam().expected + 1));
    // The amount starts at 100 whatever the food's serving is; the serving is applied when its
    // button is clicked.
    EXPECT_EQ(current()->amountField()->text(), QStringLiteral("100"));
}

INSTANTIATE_TEST_SUITE_P(Starts, FoodPageStartTest,
                         ::testing::Values(StartCase{"Negative", 4, -1, 0}, StartCase{"PastTheEnd", 4, 4, 3},
                                           StartCase{"Inside", 4, 2, 2}, StartCase{"EmptyList", 0, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FoodPageTest, KeysAndDragsPageThroughItsOwnCopy)
{
    std::vector<Food> shown = foods(3);
    open(shown, 0);
    // Had the page kept a reference to this vector, the paging below would find no foods.
    shown.clear();
    // Without a slide, a key press takes effect at once and the title can be read straight away.
    // The drags further down use the real duration and so need settlePager() before their checks.
    page->pager()->setSlideDuration(0);
    key(Qt::Key_Left); // already on the first
    EXPECT_EQ(shownTitle(), QStringLiteral("F0"));
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    // One press more than the list has steps: the index stays at 2 rather than wrapping round to
    // the first food.
    key(Qt::Key_Right);
    EXPECT_EQ(shownTitle(), QStringLiteral("F2"));
    page->pager()->setSlideDuration(Pager::kSlideMs);
    // A fling left on the last food and right on the first leaves it there.
    drag(page->pager(), {400, 790}, {10, 790});
    settlePager();
    EXPECT_EQ(page->currentIndex(), 2);
    // A drag to the right from the last food does page back, which shows that the refused fling
    // before it did not leave the pager stuck.
    drag(page->pager(), {10, 790}, {300, 790});
    settlePager();
    EXPECT_EQ(shownTitle(), QStringLiteral("F1"));
    page->pager()->setCurrentIndex(0);
    drag(page->pager(), {10, 790}, {400, 790});
    settlePager();
    EXPECT_EQ(page->currentIndex(), 0);
}

struct TypedCase {
    const char *name;
    QString typed;
    // Kept apart from the amount because a cleared field shows an empty text while its amount is
    // 0.
    QString fieldShows;
    int amount;
};

class FoodAmountTypedTest : public FoodPageTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(FoodAmountTypedTest, TypedAmountIsReadCappedAndShown)
{
    open({food(QStringLiteral("Apple"), 52, 30)}, 0);
    type(GetParam().typed);
    EXPECT_EQ(current()->amountField()->text(), GetParam().fieldShows);
    EXPECT_EQ(current()->amount(), GetParam().amount);
    EXPECT_EQ(page->amount(), GetParam().amount);
    // A typed amount is not rounded to the slider's steps: typing 123 puts the slider on 123,
    // though asking the slider itself for 253 gives 250.
    EXPECT_EQ(current()->slider()->value(), GetParam().amount);
    // The expected values come from the same function the program offers, so this checks that the
    // panel follows the amount. The arithmetic itself is checked by FoodNutrientsTest.
    const NutrientMap expected = food_amount::nutrientsFor(food(QStringLiteral("Apple"), 52, 30), GetParam().amount);
    EXPECT_EQ(shownNutrient("calories"), nutrientText(expected, "calories"));
    EXPECT_EQ(shownNutrient("sugarCarbohydrates"), nutrientText(expected, "sugarCarbohydrates"));
}

INSTANTIATE_TEST_SUITE_P(Typed, FoodAmountTypedTest,
                         ::testing::Values(TypedCase{"Ordinary", "250", "250", 250},
                                           TypedCase{"AboveTheCapBecomes500", "750", "500", 500},
                                           TypedCase{"Exactly500", "500", "500", 500},
                                           TypedCase{"Zero", "0", "0", 0}, TypedCase{"Cleared", "", "", 0},
                                           TypedCase{"LettersAreRefused", "1a2b", "12", 12},
                                           TypedCase{"AtMostThreeDigits", "12345", "123", 123}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FoodPageTest, EmptyFieldShowsEveryNutrientAsZero)
{
    open({food(QStringLiteral("Apple"))}, 0);
    type(QString());
    const NutrientMap zero;
    for (const char *key : NutrientMap::keys())
        EXPECT_EQ(shownNutrient(key), nutrientText(zero, key)) << key;
}

struct SliderCase {
    const char *name;
    // The value asked of the slider; the amount below is the step it should settle on.
    int value;
    int amount;
};

class FoodSliderTest : public FoodPageTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(FoodSliderTest, SliderStepsByTenAndFillsTheField)
{
    open({food(QStringLiteral("Apple"))}, 0);
    current()->slider()->setValue(GetParam().value);
    // The slider itself has to move to the step, not just the amount derived from it: 253 ends at
    // 250 and 256 at 260, with view and field agreeing.
    EXPECT_EQ(current()->slider()->value(), GetParam().amount);
    EXPECT_EQ(current()->amount(), GetParam().amount);
    EXPECT_EQ(current()->amountField()->text(), QString::number(GetParam().amount));
}

INSTANTIATE_TEST_SUITE_P(Slider, FoodSliderTest,
                         ::testing::Values(SliderCase{"OnAStep", 250, 250}, SliderCase{"RoundsDown", 253, 250},
                                           SliderCase{"RoundsUp", 256, 260}, SliderCase{"Start", 0, 0},
                                           SliderCase{"End", 500, 500}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PortionCase {
    const char *name;
    qint64 serving;
    int portion;
    // Separate from the portion because the slider stops at 500 while a serving may be larger.
    int slider;
};

class FoodPortionTest : public FoodPageTest, public ::testing::WithParamInterface<PortionCase> {};

TEST_P(FoodPortionTest, ServingButtonSetsTheServingOr100)
{
    const Food f = food(QStringLiteral("Bread"), 250, GetParam().serving);
    // The rule is checked on its own first, so a wrong portion can be told from a button that
    // shows or applies it wrongly.
    EXPECT_EQ(food_amount::portionOf(f), GetParam().portion);
    open({f}, 0);
    QPushButton *button = current()->portionButton();
    // Two lines: the label, then number and unit wrapped together by isolated(). FoodValuesOrder
    // cuts the text at this line break, so a change of layout affects both tests.
    EXPECT_EQ(button->text(), S::current().foodInformationRation() + u'\n' +
                                  isolated(QStringLiteral("%1 ").arg(GetParam().portion) + S::current().foodSufixGr()));
    button->click();
    EXPECT_EQ(current()->amount(), GetParam().portion);
    EXPECT_EQ(current()->amountField()->text(), QString::number(GetParam().portion));
    // The cap of 500 on typed amounts does not apply to the button. A serving of 800 gives 800 in
    // the view and the field, with the slider resting at its end; the nutrients below are those
    // for 800 as well.
    EXPECT_EQ(current()->slider()->value(), GetParam().slider);
    EXPECT_EQ(shownNutrient("calories"),
              nutrientText(food_amount::nutrientsFor(f, GetParam().portion), "calories"));
}

INSTANTIATE_TEST_SUITE_P(Portions, FoodPortionTest,
                         ::testing::Values(PortionCase{"Serving", 30, 30, 30}, PortionCase{"ZeroIs100", 0, 100, 100},
                                           PortionCase{"NegativeIs100", -5, 100, 100},
                                           PortionCase{"AboveTheSliderKeepsItsAmount", 800, 800, 500}),
                         [](const auto &info) { return std::string(info.param.name); });

struct NutrientCase {
    const char *name;
    qint64 calories;
    double fats;
    int amount;
    double expectedCalories;
    double expectedFats;
};

// Needs no page or widget, since nutrientsFor() works from a food and an amount alone.
class FoodNutrientsTest : public ::testing::TestWithParam<NutrientCase> {};

TEST_P(FoodNutrientsTest, ValuesScaleWithTheAmountUnrounded)
{
    Food f = food(QStringLiteral("X"), GetParam().calories);
    f.alimentoGrasasTotales = GetParam().fats;
    const NutrientMap n = food_amount::nutrientsFor(f, GetParam().amount);
    // The comparison allows a few units in the last place, so any real rounding shows: 33 calories
    // per 100 at an amount of 7 must give 2.31, not 2.
    EXPECT_DOUBLE_EQ(n.calories, GetParam().expectedCalories);
    EXPECT_DOUBLE_EQ(n.totalFats, GetParam().expectedFats);
    EXPECT_DOUBLE_EQ(n.carbohydrates, 14.0 * GetParam().amount / 100.0);
}

INSTANTIATE_TEST_SUITE_P(Nutrients, FoodNutrientsTest,
                         ::testing::Values(NutrientCase{"Kcal52At150", 52, 0.2, 150, 78.0, 0.3},
                                           NutrientCase{"Per100", 52, 3.3, 100, 52.0, 3.3},
                                           NutrientCase{"KcalNotRoundedPerGram", 33, 1.0, 7, 2.31, 0.07},
                                           NutrientCase{"Zero", 52, 0.2, 0, 0.0, 0.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FoodPageTest, AnotherFoodStartsAgainAt100WithItsServing)
{
    open(foods(3), 0);
    page->pager()->setSlideDuration(0);
    // An amount unlike the starting 100, so that carrying it over to the next food would be
    // noticed.
    type(QStringLiteral("250"));
    EXPECT_EQ(page->amount(), 250);
    key(Qt::Key_Right);
    EXPECT_EQ(page->amount(), 100);
    EXPECT_EQ(page->portion(), 20);
    EXPECT_EQ(current()->amountField()->text(), QStringLiteral("100"));
    EXPECT_EQ(current()->slider()->value(), 100);
    // Building the list again gives an equal second food, with 101 calories, so the panel must
    // show that food's value and not the 100 of the first.
    EXPECT_EQ(shownNutrient("calories"), nutrientText(food_amount::nutrientsFor(foods(3)[1], 100), "calories"));
}

TEST_F(FoodPageTest, InformationPanelShowsCategoryBrandAndStaysOpenOnTheNextFood)
{
    std::vector<Food> list = foods(2);
    // The brand goes to the first food alone, so the same test covers a panel with a brand line
    // and one without.
    list[0].alimentoMarca = QStringLiteral("Hacendado");
    list[1].alimentoTipoDeAlimento = QStringLiteral("Piedras"); // not in the table
    open(list, 0);
    page->pager()->setSlideDuration(0);
    PictureInfoCard *card = current()->pictureBlock();
    EXPECT_TRUE(card->titleBand()->isVisible());
    EXPECT_EQ(card->titleBand()->title(), QStringLiteral("F0"));
    card->infoButton()->click();
    EXPECT_TRUE(card->infoPanel()->isVisible());
    const S &s = S::current();
    EXPECT_EQ(card->infoPanel()->lines(),
              (QStringList{s.foodTypeLabel() + QStringLiteral(": ") + s.foodTypeFruits(),
                           s.foodInformationBrand() + QStringLiteral(": ") + isolated(QStringLiteral("Hacendado"))}));
    EXPECT_EQ(card->infoPanel()->description(), QStringLiteral("About F0"));

    key(Qt::Key_Right);
    // The next food has its own view and card, so the pointer must be fetched again; the old one
    // would still show the first food's panel. The open state is asked of the page, which carries
    // it from one view to the next.
    card = current()->pictureBlock();
    EXPECT_TRUE(page->infoShown());
    EXPECT_TRUE(card->infoPanel()->isVisible());
    // No brand line; an unknown category as stored.
    EXPECT_EQ(card->infoPanel()->lines(), QStringList{s.foodTypeLabel() + QStringLiteral(": Piedras")});
}

struct WidthCase {
    int width;
    bool sideBySide;
};

class FoodPageWidthTest : public FoodPageTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(FoodPageWidthTest, PictureBesideThePanelOnlyWhenWide)
{
    open({food(QStringLiteral("Apple"))}, 0, QSize(GetParam().width, 700));
    // On screen, with what showing it queued (its layouts among them) run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 20000));
    QCoreApplication::sendPostedEvents();
    FoodDetailView *v = current();
    EXPECT_EQ(v->isSideBySide(), GetParam().sideBySide);
    const QRect picture = v->pictureBlock()->geometry();
    const QRect panel = v->findChild<QWidget *>(QStringLiteral("infoFood"))->geometry();
    if (GetParam().sideBySide) {
        // QRect::right() is the last column inside the rectangle, so strictly less means that the
        // two do not overlap. For the same reason the span below is one less than the true width.
        EXPECT_LT(picture.right(), panel.left());
        EXPECT_LE(panel.right() - picture.left(), FoodDetailView::kMaxContentWidth);
    } else {
        EXPECT_LT(picture.bottom(), panel.top());
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FoodPageWidthTest,
                         ::testing::Values(WidthCase{420, false}, WidthCase{800, false}, WidthCase{1100, true}));

TEST_F(FoodPageTest, ALongListMakesOnlyThePageInViewAndItsNeighbours)
{
    open(foods(5000), 4999);
    // Counts afresh at each call. The search is limited to the pager's direct children, so views
    // have to be parented to the pager itself to be counted.
    const auto made = [&] {
        return page->pager()->findChildren<FoodDetailView *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    // The last food has a neighbour on one side, so 4998 and 4999 make two pages; a position in
    // the middle has three.
    EXPECT_EQ(made(), 2);
    EXPECT_NE(page->view(4998), nullptr);
    // A jump far from the built pages, so none of them can be reused as a neighbour of the new
    // one.
    page->pager()->setCurrentIndex(100);
    EXPECT_EQ(shownTitle(), QStringLiteral("F100"));
    // The pages left behind are dropped; only 99 to 101 are made.
    EXPECT_EQ(page->view(4999), nullptr);
    EXPECT_EQ(page->view(4998), nullptr);
    EXPECT_NE(page->view(99), nullptr);
    EXPECT_NE(page->view(101), nullptr);
    EXPECT_EQ(page->view(102), nullptr);
}


struct FoodLanguage {
    const char *code;
    Qt::LayoutDirection direction;
    const char *serving; // as it should read on the serving button
};

// GoogleTest finds this by argument type and prints the language code in place of the struct's raw
// bytes.
void PrintTo(const FoodLanguage &language, std::ostream *os) { *os << language.code; }

class FoodValuesOrder : public FoodPageTest, public ::testing::WithParamInterface<FoodLanguage> {
protected:
    void TearDown() override
    {
        // The page is destroyed before the direction changes. The direction belongs to the whole
        // application, so leaving it right to left would alter the layouts of later tests.
        FoodPageTest::TearDown();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// The serving's grams and a brand with a number keep their order after the
// labels; in Arabic a bare "7 Valles" came out as "Valles 7".
TEST_P(FoodValuesOrder, TheServingAndTheBrandReadAsTyped)
{
    // Language and direction are set before the page opens, so its labels and layout are built
    // with them from the start.
    S::load(AppLocale{QString::fromLatin1(GetParam().code), std::nullopt, std::nullopt});
    QGuiApplication::setLayoutDirection(GetParam().direction);
    Food f = food(QStringLiteral("Bread"), 250, 150);
    f.alimentoMarca = QStringLiteral("7 Valles");
    open({f}, 0);
    QPushButton *button = current()->portionButton();
    // Takes what follows the first line break, which is the grams without the label above them.
    const QString servingLine = button->text().section(u'\n', 1);
    EXPECT_TRUE(readsAsTyped(servingLine, QString::fromUtf8(GetParam().serving), button->layoutDirection(),
                             button->font()))
        << servingLine.toStdString();
    const QStringList lines = current()->pictureBlock()->infoPanel()->lines();
    // Must hold before lines[1] is read: the category comes first and the brand second.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(paintedReadsAsTyped(lines[1], QStringLiteral("7 Valles"), QFont())) << lines[1].toStdString();
}

// Arabic writes its own unit after the number, right to left: the number
// itself keeps its digits in order.
INSTANTIATE_TEST_SUITE_P(Languages, FoodValuesOrder,
                         ::testing::Values(FoodLanguage{"en", Qt::LeftToRight, "150 g"},
                                           FoodLanguage{"ar", Qt::RightToLeft, "150"}),
                         [](const auto &info) { return std::string(info.param.code); });

} // namespace

} // namespace test_food_page
