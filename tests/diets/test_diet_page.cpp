// The diet editor against a routed backend: who may edit, validation,
// saving and discarding, the meals with their menus and foods, the amount
// fields and the nutrient values shown.

#include "controller/formatting.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/diets/diet_meals_view.h"
#include "page/diets/diet_page.h"
#include "page/foods/food_list_page.h"
#include "page/members/members_list_page.h"
#include "support/post_editor_harness.h"
#include "ui/frame_fixture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/post/training_info_item.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>

#include <functional>

namespace test_diet_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// ---- the amount text ----

struct AmountCase {
    // Used as the suffix of the test name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char *name;
    const char *typed;
    const char *kept;
};

void PrintTo(const AmountCase &c, std::ostream *os)
{
    *os << c.name;
}

class AmountTextTest : public ::testing::TestWithParam<AmountCase> {};

// cleanAmountText() is all or nothing: it returns the text unchanged if it consists of digits and
// an empty text otherwise. It does not strip the wrong characters, so "120a" gives "" and not
// "120".
TEST_P(AmountTextTest, KeepsDigitsOrNothing)
{
    const AmountCase &c = GetParam();
    EXPECT_EQ(cleanAmountText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept));
}

// Five digits pass, because the limit of four is kept by the field and not by this function. The
// escaped characters are digits of another script: a Unicode-wide digit test such as
// QChar::isDigit() would accept them, but they have to empty the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountTextTest,
    ::testing::Values(AmountCase{"Digits", "120", "120"}, AmountCase{"FourDigits", "9999", "9999"},
                      AmountCase{"LengthLeftToTheField", "12345", "12345"}, AmountCase{"LetterEmpties", "120a", ""},
                      AmountCase{"LeadingLetterEmpties", "x12", ""}, AmountCase{"BlankEmpties", "1 2", ""},
                      AmountCase{"DecimalPointEmpties", "1.5", ""}, AmountCase{"MinusEmpties", "-5", ""},
                      AmountCase{"OtherScriptDigitsEmpty", "\u0661\u0662", ""}, AmountCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<AmountCase> &info) { return std::string(info.param.name); });

// ---- the page ----

const QByteArray kCreate = "/wp-json/custom/v1/diet";
// The 7 is the post id that threeMeals() gives its diet. The path begins with kCreate, which
// lastBody() uses to match creates and updates with one test.
const QByteArray kUpdate = "/wp-json/custom/v1/diet/7";

// The nutrient values are per 100 g: a food of 380 kcal counts 190 at an amount of 50. The serving
// is the amount a picked food starts with and the hint in its empty field.
Food food(int id, const char *title, int kcal, double proteins, double carbs, double sugars, double fats,
          double saturated, int serving)
{
    return Food::fromJson({{"id", id},
                           {"title", title},
                           {"alimento_calorias", kcal},
                           {"alimento_proteinas", proteins},
                           {"alimento_hidratos_de_carbono", carbs},
                           {"alimento_azucares", sugars},
                           {"alimento_grasas_totales", fats},
                           {"alimento_grasas_saturadas", saturated},
                           {"alimento_racion", serving}});
}

// Three meals of three menus of two foods; every amount tells where it
// was written: meal, menu and food, counted from 1.
Diet threeMeals(const QString &author = "ana", const QString &recipient = "ana")
{
    // Stored names, which differ from the "Meal 1" style of the tabs. This lets the tests tell a
    // meal's own name from its position.
    const QStringList names{"Desayuno", "Comida", "Cena"};
    std::vector<DietMeal> meals;
    for (int m = 1; m <= 3; ++m) {
        std::vector<DietMealOption> menus;
        for (int k = 1; k <= 3; ++k) {
            std::vector<DietFood> foods;
            // The foods carry the ids 1 and 2, which SetUp() puts into the catalogue. The amount
            // is meal * 100 + menu * 10 + food: the first food of the third menu of the second
            // meal gets "231".
            for (int i = 1; i <= 2; ++i)
                foods.emplace_back(qint64(i), QString::number(m * 100 + k * 10 + i));
            menus.emplace_back(std::move(foods));
        }
        meals.emplace_back(names[m - 1], std::move(menus));
    }
    // The id 7 makes this an existing diet whose save goes to kUpdate. Author and recipient are
    // the same user unless a test passes others.
    return Diet({.post = {.postId = 7,
                          .postTitle = QStringLiteral("Semana"),
                          .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                          .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                          .authorName = author,
                          .userRecipientName = recipient,
                          .description = QStringLiteral("Beber agua")},
                 .dietType = QStringLiteral("Volumen"),
                 .dietMeals = std::move(meals)});
}

// "Name[a111,b112|...]" per meal: a food as the first letter of its title
// and its amount, menus split by "|".
QString describeCopy(const Diet &diet)
{
    // Reads the diet itself and not the widgets. Paired with describeFields(), which writes the
    // same form, it shows whether the data and the screen still agree after an operation.
    QStringList meals;
    for (const DietMeal &meal : diet.dietMeals()) {
        QStringList menus;
        for (const DietMealOption &option : meal.mealOptions) {
            QStringList foods;
            for (const DietFood &entry : option.mealFoods()) {
                // An entry stores an id and an amount but no title, so the title comes from the
                // catalogue. A missing id is looked up as 0, and a missing amount is written as an
                // empty text.
                const Food found = getFoodByIdCalculated(entry.foodId.value_or(0), QString());
                foods.append(found.title.left(1).toLower() + entry.foodAmount.value_or(QString()));
            }
            menus.append(foods.join(u','));
        }
        meals.append(meal.mealName.value_or(QString()) + u'[' + menus.join(u'|') + u']');
    }
    return meals.join(u' ');
}

// The same as the fields and cards show it.
QString describeFields(DietMealsView *view)
{
    // The loops have no counts to go by: page(), menuBlock() and foodCard() return null past the
    // last index, and that ends each level.
    QStringList meals;
    for (int m = 0; view->page(m); ++m) {
        QStringList menus;
        for (int k = 0; view->menuBlock(m, k); ++k) {
            QStringList foods;
            for (int i = 0; QWidget *card = view->foodCard(m, k, i); ++i) {
                auto *title = card->findChild<SchemeText *>(QStringLiteral("dietFoodTitle"));
                // The letter comes from the title on the card and the amount from the field at the
                // same indices. A field left beside the wrong card therefore shows up as a wrong
                // pair, such as "a112".
                foods.append(title->text().left(1).toLower() + view->amountField(m, k, i)->text());
            }
            menus.append(foods.join(u','));
        }
        meals.append(view->nameField(m)->text() + u'[' + menus.join(u'|') + u']');
    }
    return meals.join(u' ');
}

QString nutrient(QWidget *strip, const char *key)
{
    auto *item = strip ? strip->findChild<NutrientItem *>(QLatin1String(key)) : nullptr;
    return item ? item->text() : QStringLiteral("<none>");
}

// Base of the diet editor tests: a catalogue of three foods, ana signed in without the trainer
// role, and routes that accept a create and an update.
class DietPageTest : public PostEditorHarness<FrameTest> {
protected:
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        // Foods 1 and 2 fill threeMeals(), while 3 is left for picking. Their first letters a, b
        // and c are what the describe functions print. The serving of 0 for food 2 is on purpose:
        // picking it gives an amount of 100.
        globalListFoods.push_back(food(1, "Avena", 380, 10, 60, 2, 7, 1.5, 40));
        globalListFoods.push_back(food(2, "Brócoli", 34, 2.8, 7, 1.7, 0.4, 0.1, 0));
        globalListFoods.push_back(food(3, "Caballa", 200, 20, 0, 0, 12.7, 2.05, 30));
        signIn(QStringLiteral("ana"), false);
        globalToken = QStringLiteral("tok");
        server.route(kCreate, 200, R"({"success":true,"post_id":9})");
        server.route(kUpdate, 200, R"({"success":true,"post_id":7})");
        server.route("/wp-json/trevalo/v2/getUser/ana", 200, R"({"user_username":"ana"})");
        showNavigator(520);
    }

    // Starts from an empty User, so nothing of the user signed in before remains, such as a role
    // or an avatar.
    static void signIn(const QString &name, bool trainer)
    {
        globalCurrentUser = User();
        globalCurrentUser.userUsername = name;
        globalCurrentUser.userAccountType = trainer ? QStringLiteral("PRO") : QStringLiteral("FREE");
        // A count above zero keeps the help sheet from opening by itself over a new diet.
        // DietTutorialTest sets its own counts.
        globalCurrentUser.userDietsCount = 3;
    }

    // No diet opens the editor for a new one, already in edit mode. The user, if given, becomes
    // the recipient of that new diet.
    DietPage *open(std::optional<Diet> diet, std::optional<User> user = std::nullopt)
    {
        return openPage<DietPage>(std::move(diet), std::move(user));
    }

    // An existing diet opens read-only, so the edit button has to be clicked. This needs a diet
    // that the signed-in user may edit.
    DietPage *openEditing(const Diet &diet)
    {
        DietPage *page = open(diet);
        page->editButton()->click();
        return page;
    }

    // Takes the stored value, such as "Volumen", and not the shown text, so the tests do not
    // depend on the wording of the list.
    static void chooseType(DietPage *page, const QString &stored)
    {
        const int index = page->typeField()->findData(stored);
        page->typeField()->setCurrentIndex(index);
        // QComboBox emits activated() for a choice made by the user and not for setCurrentIndex().
        // The signal is sent by hand so that the page takes this as a real choice.
        Q_EMIT page->typeField()->activated(index);
    }

    // Answers the catalogue that the view pushed and waits until it is gone
    // (the pick resumes with the answer on the way).
    void answerCatalogue(const QVariant &answer)
    {
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<FoodListPage *>(nav.currentPage()) != nullptr; }));
        // A QPointer turns null when its widget is deleted, which makes the end of the catalogue
        // something the wait below can see.
        QPointer<QWidget> catalogue = nav.currentPage();
        nav.pop(answer);
        ASSERT_TRUE(waitUntil([&] { return catalogue.isNull(); }));
    }

    // Runs a change that builds the meal pages anew and waits until the old
    // ones are gone.
    static void rebuilding(DietMealsView *meals, const std::function<void()> &change)
    {
        // The old first page stands for all of them: it goes when the pages are built anew. A
        // change that keeps the pages makes the wait below fail, so typing into a field must not
        // be run through here.
        QPointer<QWidget> old = meals->page(0);
        // A pointer that is null from the start would let the wait below pass at once and prove
        // nothing.
        ASSERT_FALSE(old.isNull());
        change();
        ASSERT_TRUE(waitUntil([&] { return old.isNull(); }));
    }

    // The body of the last create or update.
    Json lastBody() const
    {
        // Walks from the newest request back, since other requests, such as the one for the user,
        // may have followed the write. The prefix test accepts both the create path and the update
        // path with its id.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->target.startsWith(kCreate))
                return Json::parse(it->body.toStdString());
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // Json, so the failure is recorded and an empty object is returned.
        ADD_FAILURE() << "no diet was sent";
        return Json::object();
    }
    // Adding the two counts relies on count() matching the whole path: after one update the sum
    // has to be 1, although the update path begins with the create path.
    int writes() const { return server.count(kCreate) + server.count(kUpdate); }
};

// ---- who may edit ----

class DietRightsTest : public DietPageTest, public ::testing::WithParamInterface<RightsCase> {};

// The diet is opened without pressing edit, so everything below the rights describes view mode:
// fields are there but disabled, while the buttons for adding and the food controls are not built
// at all.
TEST_P(DietRightsTest, EditButtonForTheRightfulEditorMenuForEveryone)
{
    const RightsCase &c = GetParam();
    signIn(QString::fromUtf8(c.me), c.trainer);
    DietPage *page = open(threeMeals(QString::fromUtf8(c.author), QString::fromUtf8(c.recipient)));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(page->canEdit(), c.mayEdit);
    EXPECT_EQ(shown(page->editButton()), c.mayEdit);
    ASSERT_NE(page->postMenu(), nullptr);
    EXPECT_TRUE(page->postMenu()->fromPostPage());
    EXPECT_EQ(page->postMenu()->post().postTitle, QStringLiteral("Semana"));
    EXPECT_FALSE(shown(page->helpButton()));
    EXPECT_FALSE(page->titleField()->isEnabled());
    EXPECT_FALSE(page->meals()->amountField(0, 0, 0)->isEnabled());
    EXPECT_FALSE(page->meals()->nameField(0)->isEnabled());
    EXPECT_EQ(page->meals()->addButton(), nullptr);
    EXPECT_EQ(page->meals()->addFoodButton(0, 0), nullptr);
    EXPECT_EQ(page->meals()->foodCard(0, 0, 0)->findChild<QToolButton *>(), nullptr) << "no controls in view mode";
}

// The right to edit goes with being the author. That is enough for a diet of one's own; for a diet
// written for someone else the trainer role is needed too. Being the recipient gives no right, not
// even to a trainer.
INSTANTIATE_TEST_SUITE_P(
    Cases, DietRightsTest,
    ::testing::Values(RightsCase{"OwnDiet", "ana", false, "ana", "ana", true},
                      RightsCase{"TrainerForCustomer", "tom", true, "tom", "bea", true},
                      RightsCase{"TrainerOwnDiet", "tom", true, "tom", "tom", true},
                      RightsCase{"AuthorForAnotherWithoutTrainerRole", "ana", false, "ana", "bea", false},
                      RightsCase{"OnlyTheRecipient", "bea", false, "tom", "bea", false},
                      RightsCase{"TrainerOnlyTheRecipient", "ana", true, "tom", "ana", false},
                      RightsCase{"SomeoneElsesDiet", "ana", true, "tom", "tom", false},
                      RightsCase{"NobodySignedIn", "", false, "", "", false}),
    [](const ::testing::TestParamInfo<RightsCase> &info) { return std::string(info.param.name); });

// ---- the people row ----

// Author alone when author and recipient are one person, unless a trainer
// creates or edits: then both blocks, the recipient's a picker while editing.
struct PeopleCase {
    const char *name;
    bool trainer;
    bool existing;    // an own diet opened, else a new one
    // Read only when existing is set; a new diet is in edit mode without any button.
    bool edit;        // the edit button pressed
    // Stands for the recipient block too: the arrow and the block are expected together or not at
    // all.
    bool arrow;
    bool picker;
};

void PrintTo(const PeopleCase &c, std::ostream *os)
{
    *os << c.name;
}

class DietPeopleTest : public DietPageTest, public ::testing::WithParamInterface<PeopleCase> {};

TEST_P(DietPeopleTest, BothBlocksWhileATrainerCreatesOrEdits)
{
    const PeopleCase &c = GetParam();
    signIn(QStringLiteral("tom"), c.trainer);
    // Author and recipient are both tom in each case, so a second block can come only from the
    // trainer role together with creating or editing.
    DietPage *page = c.existing ? (c.edit ? openEditing(threeMeals(QStringLiteral("tom"), QStringLiteral("tom")))
                                          : open(threeMeals(QStringLiteral("tom"), QStringLiteral("tom"))))
                                : open(std::nullopt);
    EXPECT_EQ(page->header()->findChild<QWidget *>(QStringLiteral("dietHeaderArrow")) != nullptr, c.arrow);
    EXPECT_EQ(page->header()->findChild<QWidget *>(QStringLiteral("dietRecipient")) != nullptr, c.arrow);
    EXPECT_NE(page->header()->findChild<QWidget *>(QStringLiteral("dietAuthor")), nullptr);
    EXPECT_EQ(page->recipientPicker() != nullptr, c.picker);
}

// The last two cases differ in the edit button alone: the same trainer sees one block while
// viewing an own diet, and both blocks with a picker while editing it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DietPeopleTest,
    ::testing::Values(PeopleCase{"UserCreatesForSelf", false, false, false, false, false},
                      PeopleCase{"TrainerCreatesForSelf", true, false, false, true, true},
                      PeopleCase{"UserEditsOwn", false, true, true, false, false},
                      PeopleCase{"TrainerViewsOwn", true, true, false, false, false},
                      PeopleCase{"TrainerEditsOwn", true, true, true, true, true}),
    [](const ::testing::TestParamInfo<PeopleCase> &info) { return std::string(info.param.name); });

TEST_F(DietPageTest, ANewDietForAnotherUserIsWrittenByMeInEditMode)
{
    signIn(QStringLiteral("tom"), true);
    User bea;
    bea.userUsername = QStringLiteral("bea");
    bea.userAvatar = QStringLiteral("https://example.org/bea.png");
    // The second argument names the recipient. The author is taken from the signed-in user, so tom
    // writes and bea receives, with her avatar carried over into the diet.
    DietPage *page = open(std::nullopt, bea);
    EXPECT_TRUE(page->isNew());
    EXPECT_TRUE(page->isEditing());
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(page->postMenu(), nullptr);
    EXPECT_TRUE(shown(page->helpButton()));
    EXPECT_EQ(page->diet().authorName, QStringLiteral("tom"));
    EXPECT_EQ(page->diet().userRecipientName, QStringLiteral("bea"));
    EXPECT_EQ(page->diet().userRecipientAvatar, QStringLiteral("https://example.org/bea.png"));
    EXPECT_EQ(page->typeField()->currentText(), QStringLiteral("- Select -"));
    // "- Select -" is an entry of its own, as currentText() returns it. That leaves four real
    // types: Volumen, Definición, Mantenimiento and Iniciación.
    EXPECT_EQ(page->typeField()->count(), 5);
    EXPECT_NE(page->recipientPicker(), nullptr);
    EXPECT_EQ(page->meals()->tabBar(), nullptr) << "no meals, no tabs";
    EXPECT_EQ(page->dates()->findChild<SchemeText *>(), nullptr) << "a new diet shows no dates";
}

TEST_F(DietPageTest, TheRecipientPickerSetsTheRecipientAndLeavingItChangesNothing)
{
    // The trainer role is needed here, because without it the header has no recipient picker.
    signIn(QStringLiteral("tom"), true);
    DietPage *page = open(std::nullopt);
    ASSERT_NE(page->recipientPicker(), nullptr);
    static_cast<QAbstractButton *>(page->recipientPicker())->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MembersListPage *>(nav.currentPage()) != nullptr; }));
    EXPECT_TRUE(qobject_cast<MembersListPage *>(nav.currentPage())->isSelectUser());
    QPointer<QWidget> picker = nav.currentPage();
    // A pop without a value is what leaving the page with back looks like. The recipient stays
    // tom, who was set as the default for the new diet.
    nav.pop();
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
    EXPECT_EQ(page->diet().userRecipientName, QStringLiteral("tom"));

    // The picker is asked for again instead of being kept from above, so the test does not rely on
    // the header holding on to the same widget.
    static_cast<QAbstractButton *>(page->recipientPicker())->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MembersListPage *>(nav.currentPage()) != nullptr; }));
    User bea;
    bea.userUsername = QStringLiteral("bea");
    nav.pop(QVariant::fromValue(bea));
    // The pick resumes after pop() has returned, so the new recipient has to be waited for and
    // cannot be compared at once.
    ASSERT_TRUE(waitUntil([&] { return page->diet().userRecipientName == QStringLiteral("bea"); }));
    EXPECT_EQ(page->header()->findChild<SchemeText *>(QStringLiteral("dietRecipientName"))->text(),
              QStringLiteral("bea"));
}

// ---- validation ----

TEST_F(DietPageTest, ANewDietWithoutTitleOrTypeIsRefusedAndSendsNothing)
{
    DietPage *page = open(std::nullopt);
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(page->titleError()->text(), QStringLiteral("Enter the diet title"));
    EXPECT_TRUE(shown(page->titleError()));
    EXPECT_EQ(page->typeError()->text(), QStringLiteral("Select diet type"));
    EXPECT_TRUE(shown(page->typeError()));
    // One message for the whole form: two fields are wrong, but a single snack appears, and the
    // details stand beside the fields.
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Incomplete or invalid data")});
    EXPECT_TRUE(page->isEditing());
    // Gives a request that should not exist time to arrive, so that the zero below means
    // something.
    nothingHappensFor(50);
    EXPECT_EQ(writes(), 0);
}

TEST_F(DietPageTest, ATitleOfBlanksIsAccepted)
{
    DietPage *page = open(std::nullopt);
    // Three blanks are text as far as the check goes. They are also sent as typed: the body holds
    // "   ", not a trimmed title.
    typeInto(page->titleField(), QStringLiteral("   "));
    chooseType(page, QStringLiteral("Mantenimiento"));
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(shown(page->titleError()));
    EXPECT_EQ(lastBody()["diet_title"], "   ");
    EXPECT_EQ(lastBody()["diet_type"], "Mantenimiento");
}

TEST_F(DietPageTest, OnlyTheShownMealsNameIsChecked)
{
    DietPage *page = openEditing(threeMeals());
    DietMealsView *meals = page->meals();
    // Empties the name of the second meal and then shows the third. The check looks at the shown
    // page, so the save goes through and the empty name is sent.
    retype(meals->nameField(1), QString());
    meals->setCurrentPage(2);
    ASSERT_TRUE(runTask(page->saveChanges())) << "an empty name on a tab not shown does not stop the save";
    EXPECT_EQ(lastBody()["diet_meals"][1]["diet_meal_name"], "");

    // The first save ended edit mode, so editing has to begin again. With the second meal shown,
    // the same empty name now stops the save, and the count of writes stays at 1.
    page->editButton()->click();
    meals->setCurrentPage(1);
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(meals->nameError(1)->text(), QStringLiteral("Enter the meal name"));
    EXPECT_TRUE(shown(meals->nameError(1)));
    EXPECT_EQ(snacks.back(), QStringLiteral("Incomplete or invalid data"));
    EXPECT_EQ(writes(), 1);
}

// ---- saving and discarding ----

TEST_F(DietPageTest, CloseWithNoShowsTheDietAsItCame)
{
    DietPage *page = openEditing(threeMeals());
    // Kept as text and not as a pointer or reference, so later edits of the diet cannot change
    // what is compared.
    const QString before = describeCopy(page->diet());
    // One change of each kind: a text, a choice, the description, an amount, a meal removed and a
    // meal added. Discarding has to undo them all, in the diet and in the widgets.
    retype(page->titleField(), QStringLiteral("Otra"));
    chooseType(page, QStringLiteral("Definición"));
    page->descriptionField()->setText(QStringLiteral("Nada"));
    retype(page->meals()->amountField(0, 0, 0), QStringLiteral("5"));
    page->meals()->removePage(1);
    page->meals()->addPage();

    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Semana"));
    EXPECT_EQ(page->typeField()->currentData().toString(), QStringLiteral("Volumen"));
    EXPECT_EQ(page->descriptionField()->text(), QStringLiteral("Beber agua"));
    EXPECT_EQ(describeCopy(page->diet()), before);
    EXPECT_EQ(describeFields(page->meals()), before);
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(shown(page->editButton()));
    EXPECT_NE(page->postMenu(), nullptr);
}

TEST_F(DietPageTest, DiscardAfterASaveReturnsToTheSavedVersion)
{
    DietPage *page = openEditing(threeMeals());
    retype(page->titleField(), QStringLiteral("Guardada"));
    retype(page->meals()->amountField(0, 0, 0), QStringLiteral("77"));
    // Leaves two meals, which the sent body confirms. The saved text is taken after the save and
    // becomes what a later discard must return to, in place of the diet as it was opened.
    page->meals()->removePage(2);
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(server.count(kUpdate), 1);
    EXPECT_EQ(lastBody()["diet_meals"].size(), 2u);
    const QString saved = describeCopy(page->diet());

    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Sin guardar"));
    retype(page->meals()->amountField(0, 0, 0), QStringLiteral("1"));
    // Removes a meal that the saved version still has, so the discard has to bring back whole
    // pages and not just field texts.
    page->meals()->removePage(0);
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));

    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Guardada"));
    EXPECT_EQ(describeCopy(page->diet()), saved);
    EXPECT_EQ(describeFields(page->meals()), saved);
    // The 77 was saved and the later 1 was not. The original 111 would mean that the discard went
    // back past the save.
    EXPECT_EQ(page->meals()->amountField(0, 0, 0)->text(), QStringLiteral("77"));
    EXPECT_EQ(server.count(kUpdate), 1) << "No sends nothing";
}

TEST_F(DietPageTest, CloseWithNoOnANewDietKeepsItReadOnlyAndBackLeaves)
{
    DietPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Borrador"));
    page->meals()->addPage();
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    // A new diet has no earlier version to return to, so No keeps the typed title and the added
    // meal and makes the page read-only. It also gets no edit button, as it was never stored.
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Borrador"));
    EXPECT_FALSE(page->titleField()->isEnabled());
    EXPECT_EQ(page->meals()->pageCount(), 1);
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(page->postMenu(), nullptr);

    // Outside edit mode there is nothing left to confirm: the page goes at once, without the
    // question that closing asked before.
    EXPECT_TRUE(runTask(nav.maybePop()));
    EXPECT_NE(nav.currentPage(), page);
    EXPECT_EQ(dialog("confirmChangesDialog"), nullptr);
    EXPECT_EQ(writes(), 0);
}

TEST_F(DietPageTest, ARefusedSaveKeepsEditModeAndTheEdits)
{
    // Replaces the route from SetUp() for this path, so the update is refused while everything
    // else still answers.
    server.route(kUpdate, 500, "{}");
    DietPage *page = openEditing(threeMeals());
    retype(page->titleField(), QStringLiteral("Nueva"));
    // The second food of the first menu of the second meal, which held 212. A page not shown at
    // the moment must keep its edit too.
    retype(page->meals()->amountField(1, 0, 1), QStringLiteral("250"));
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Nueva"));
    EXPECT_EQ(page->meals()->amountField(1, 0, 1)->text(), QStringLiteral("250"));
    EXPECT_EQ(snacks.back(), QStringLiteral("Error updating"));
    // The loading dialog has to close on failure as well, or it would stay in front of the edits
    // the user wants to send again.
    EXPECT_EQ(dialog("loadingDialog"), nullptr);
}

TEST_F(DietPageTest, ANewDietIsCreatedThenStaysReadOnly)
{
    DietPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Nueva"));
    chooseType(page, QStringLiteral("Iniciación"));
    // The name "Meal 1" in the body below comes from here: a new meal gets a name from its
    // position, which the user may leave as it is.
    page->meals()->addPage();
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(server.count(kCreate), 1);
    EXPECT_EQ(lastBody()["diet_type"], "Iniciación");
    EXPECT_EQ(lastBody()["diet_meals"][0]["diet_meal_name"], "Meal 1");
    EXPECT_EQ(snacks.back(), QStringLiteral("Successfully created"));
    EXPECT_FALSE(page->isEditing());
    // Saving does not turn the page into one for an existing diet: isNew() stays true, and so
    // neither the edit button nor the menu appears although edit mode is over.
    EXPECT_TRUE(page->isNew());
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(page->postMenu(), nullptr);
}

class DietTutorialTest : public DietPageTest, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(DietTutorialTest, OpensByItselfOnlyForAFirstNewDiet)
{
    const TutorialCase &c = GetParam();
    // Overrides the 3 set by signIn(), which would keep the sheet closed in all the cases.
    globalCurrentUser.userDietsCount = c.count;
    open(c.isNew ? std::nullopt : std::optional<Diet>(threeMeals()));
    const auto opened = [&] { return !nav.findChildren<DraggableSheet *>().isEmpty(); };
    // An expected sheet can be waited for; an unwanted one can only be watched for during a fixed
    // time. The comparison after it covers both.
    if (c.opens)
        ASSERT_TRUE(waitUntil(opened));
    else
        nothingHappensFor(50);
    EXPECT_EQ(opened(), c.opens);
}

// A user without a count is treated like one with zero diets. An existing diet does not open the
// sheet even then.
INSTANTIATE_TEST_SUITE_P(Cases, DietTutorialTest,
                         ::testing::Values(TutorialCase{"NewWithoutCount", true, std::nullopt, true},
                                           TutorialCase{"NewWithNone", true, 0, true},
                                           TutorialCase{"NewWithSome", true, 2, false},
                                           TutorialCase{"Existing", false, std::nullopt, false}),
                         [](const ::testing::TestParamInfo<TutorialCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- the screen reader ----

// The title is read as a label, each food's picture as an image of the food.
TEST_F(DietPageTest, TheTitleAndTheFoodPicturesAreNamed)
{
    DietPage *page = open(threeMeals());
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(page->findChild<QWidget *>("titleBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    // The name of the page, not the title of the diet, which is "Semana".
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Diet"));

    // The second food of the first menu, so the name read below is Brócoli. A fixed name or that
    // of the first food would fail.
    QWidget *card = page->meals()->foodCard(0, 0, 1);
    ASSERT_NE(card, nullptr);
    QAccessibleInterface *picture =
        QAccessible::queryAccessibleInterface(card->findChild<QWidget *>(QStringLiteral("dietFoodPicture")));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Brócoli"));
}

// ---- meals, menus and foods ----

struct OperationCase {
    const char *name;
    // Calls the view directly, without its buttons. The way from the buttons to these calls has a
    // test of its own.
    std::function<void(DietMealsView *)> operation;
    // Points into a string that has to outlive the case, which is why the expected texts below are
    // constants at namespace scope.
    const char *expected;
    // Counted from 0. Editing begins on meal 0, and an operation brings the meal it changed into
    // view: moving a food in the third meal expects 2 here.
    int shownMeal;
};

void PrintTo(const OperationCase &c, std::ostream *os)
{
    *os << c.name;
}

class DietOperationTest : public DietPageTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(DietOperationTest, EveryFieldKeepsItsOwnAmount)
{
    const OperationCase &c = GetParam();
    DietPage *page = openEditing(threeMeals());
    // For a case of two operations both run before the wait, so the second works on the rebuilt
    // pages while the old ones may not be deleted yet.
    rebuilding(page->meals(), [&] { c.operation(page->meals()); });
    EXPECT_EQ(describeCopy(page->diet()), QString::fromUtf8(c.expected));
    EXPECT_EQ(describeFields(page->meals()), QString::fromUtf8(c.expected));
    EXPECT_EQ(page->meals()->currentPage(), c.shownMeal);
    // Tabs are labelled by position and not by the stored name. After any move or deletion they
    // have to read "Meal 1", "Meal 2" and so on without gaps.
    const QStringList tabs = [&] {
        QStringList texts;
        for (int i = 0; i < page->meals()->tabBar()->count(); ++i)
            texts.append(page->meals()->tabBar()->tabText(i));
        return texts;
    }();
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(tabs[i], QStringLiteral("Meal %1").arg(i + 1));
}

// The untouched meals as the describe functions write them. An expected text replaces the meals
// that change and reuses these for the rest, so damage to a neighbour shows as well.
const char *const kD = "Desayuno[a111,b112|a121,b122|a131,b132]";
const char *const kC = "Comida[a211,b212|a221,b222|a231,b232]";
const char *const kN = "Cena[a311,b312|a321,b322|a331,b332]";

// Puts one blank between the meals, as describeCopy() and describeFields() do; any other separator
// would make each comparison fail.
std::string join(std::initializer_list<const char *> parts)
{
    std::string text;
    for (const char *part : parts)
        text += (text.empty() ? "" : " ") + std::string(part);
    return text;
}

const std::string kDeleteFirstMeal = join({kC, kN});
// The added meal is named from the count at that moment: two meals are left, so the new one is
// "Meal 3". Nothing stands in its brackets because its one menu has no foods.
const std::string kDeleteFirstMealAdd = join({kC, kN, "Meal 3[]"});
const std::string kMealRight = join({kC, kD, kN});
const std::string kMealLeft = join({kD, kN, kC});
const std::string kMenuOneOfThree = join({"Desayuno[a121,b122|a131,b132]", kC, kN});
const std::string kMenuDown = join({"Desayuno[a121,b122|a111,b112|a131,b132]", kC, kN});
const std::string kMenuUp = join({kD, kC, "Cena[a311,b312|a331,b332|a321,b322]"});
const std::string kFoodDown = join({"Desayuno[b112,a111|a121,b122|a131,b132]", kC, kN});
const std::string kFoodUp = join({kD, kC, "Cena[a311,b312|a321,b322|b332,a331]"});
const std::string kFoodDelete = join({kD, "Comida[a211,b212|b222|a231,b232]", kN});
// The last bar, with nothing after it, is the new menu without foods.
const std::string kAddMenu = join({"Desayuno[a111,b112|a121,b122|a131,b132|]", kC, kN});
const std::string kMenuDownDeleteMeal = join({"Comida[a211,b212|a231,b232|a221,b222]", kN});
const std::string kMealRightDeleteFood = join({"Comida[a211,b212|a221,b222|a231,b232]",
                                               "Desayuno[a111,b112|a121,b122|a131]", kN});
const std::string kDeleteMiddleMealMoveFood = join({kD, "Cena[a311,b312|b322,a321|a331,b332]"});

// Indices count from 0 in the order meal, menu, food. In the cases with two operations the second
// one uses the positions that the first has left, which catches widgets still bound to their old
// indices.
INSTANTIATE_TEST_SUITE_P(
    Cases, DietOperationTest,
    ::testing::Values(
        OperationCase{"DeleteFirstOfThreeMeals", [](DietMealsView *v) { v->removePage(0); },
                      kDeleteFirstMeal.c_str(), 0},
        OperationCase{"DeleteFirstMealThenAddOne",
                      [](DietMealsView *v) {
                          v->removePage(0);
                          v->addPage();
                      },
                      kDeleteFirstMealAdd.c_str(), 2},
        OperationCase{"MoveMealRight", [](DietMealsView *v) { v->movePage(0, 1); }, kMealRight.c_str(), 1},
        OperationCase{"MoveMealLeft", [](DietMealsView *v) { v->movePage(2, 1); }, kMealLeft.c_str(), 1},
        OperationCase{"DeleteMenuOneOfThree", [](DietMealsView *v) { v->removeMenu(0, 0); },
                      kMenuOneOfThree.c_str(), 0},
        OperationCase{"MoveMenuDown", [](DietMealsView *v) { v->swapMealOptions(0, 0, 1); }, kMenuDown.c_str(), 0},
        OperationCase{"MoveMenuUp", [](DietMealsView *v) { v->swapMealOptions(2, 2, 1); }, kMenuUp.c_str(), 2},
        OperationCase{"MoveFoodDown", [](DietMealsView *v) { v->moveFood(0, 0, 0, 1); }, kFoodDown.c_str(), 0},
        OperationCase{"MoveFoodUp", [](DietMealsView *v) { v->moveFood(2, 2, 1, 0); }, kFoodUp.c_str(), 2},
        OperationCase{"DeleteFood", [](DietMealsView *v) { v->removeFood(1, 1, 0); }, kFoodDelete.c_str(), 1},
        OperationCase{"AddMenu", [](DietMealsView *v) { v->addMenu(0); }, kAddMenu.c_str(), 0},
        OperationCase{"MoveMenuThenDeleteFirstMeal",
                      [](DietMealsView *v) {
                          // Swaps the second and third menu of Comida, which is meal 1 until the
                          // removal below makes it meal 0.
                          v->swapMealOptions(1, 1, 2);
                          v->removePage(0);
                      },
                      kMenuDownDeleteMeal.c_str(), 0},
        OperationCase{"MoveMealThenDeleteFood",
                      [](DietMealsView *v) {
                          v->movePage(0, 1);
                          // Desayuno now stands at index 1, so this removes its last food, b132,
                          // and not one of Comida.
                          v->removeFood(1, 2, 1);
                      },
                      kMealRightDeleteFood.c_str(), 1},
        OperationCase{"DeleteMiddleMealThenMoveFood",
                      [](DietMealsView *v) {
                          v->removePage(1);
                          // With Comida gone, Cena is meal 1. Its second menu turns from a321,b322
                          // into b322,a321.
                          v->moveFood(1, 1, 0, 1);
                      },
                      kDeleteMiddleMealMoveFood.c_str(), 1}),
    [](const ::testing::TestParamInfo<OperationCase> &info) { return std::string(info.param.name); });

TEST_F(DietPageTest, TheButtonsRunTheOperationsAndTheEndArrowsAreDisabled)
{
    DietPage *page = openEditing(threeMeals());
    DietMealsView *meals = page->meals();
    const auto button = [](QWidget *w, const char *name) {
        return w->findChild<QToolButton *>(QLatin1String(name));
    };
    EXPECT_FALSE(button(meals->page(0), "dietMealLeft")->isEnabled());
    EXPECT_FALSE(button(meals->page(2), "dietMealRight")->isEnabled());
    EXPECT_FALSE(button(meals->menuBlock(0, 0), "dietMenuUp")->isEnabled());
    EXPECT_FALSE(button(meals->menuBlock(0, 2), "dietMenuDown")->isEnabled());
    EXPECT_FALSE(button(meals->foodCard(0, 0, 0), "dietFoodUp")->isEnabled());
    EXPECT_FALSE(button(meals->foodCard(0, 0, 1), "dietFoodDown")->isEnabled());

    // A click deletes the widget that holds the clicked button. Each step below therefore looks
    // its button up anew, and none is kept.
    const auto click = [&](QToolButton *b) { rebuilding(meals, [b] { b->click(); }); };
    // Each click builds on the one before: Desayuno moves to index 1, its first menu goes down,
    // the foods of that menu change places, Comida loses its first menu, and the third meal, Cena,
    // is deleted.
    click(button(meals->page(0), "dietMealRight"));
    EXPECT_EQ(meals->currentPage(), 1);
    click(button(meals->menuBlock(1, 0), "dietMenuDown"));
    click(button(meals->foodCard(1, 1, 0), "dietFoodDown"));
    click(button(meals->menuBlock(0, 0), "dietMenuDelete"));
    click(button(meals->page(2), "dietMealDelete"));
    const QString expected = QStringLiteral("Comida[a221,b222|a231,b232] Desayuno[a121,b122|b112,a111|a131,b132]");
    EXPECT_EQ(describeCopy(page->diet()), expected);
    EXPECT_EQ(describeFields(meals), expected);
    // The heading follows the position: this menu came first at the start and is now called the
    // second.
    EXPECT_EQ(meals->menuBlock(1, 1)->findChild<SchemeText *>(QStringLiteral("dietMenuTitle"))->text(),
              QStringLiteral("Menu ") + isolated(QStringLiteral("2")));
}

TEST_F(DietPageTest, PickedFoodsAreAppendedWithTheirServingAndAReplacementTakesItsOwn)
{
    DietPage *page = openEditing(threeMeals());
    DietMealsView *meals = page->meals();

    // Leaving the catalogue, or an empty choice, changes nothing.
    meals->addFoodButton(0, 1)->click();
    answerCatalogue(QVariant());
    meals->addFoodButton(0, 1)->click();
    answerCatalogue(QVariant::fromValue(QList<int>{}));
    EXPECT_EQ(describeCopy(page->diet()), QString::fromUtf8(join({kD, kC, kN}).c_str()));

    meals->addFoodButton(0, 1)->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<FoodListPage *>(nav.currentPage()) != nullptr; }));
    auto *catalogue = qobject_cast<FoodListPage *>(nav.currentPage());
    // The confirm button tells the two modes apart: adding foods has one because several can be
    // chosen, replacing has none because a single pick is the answer.
    EXPECT_NE(catalogue->confirmButton(), nullptr) << "multi-select";
    // Order and repetition are both kept: 3, 2, 3 becomes c30,b100,c30 after the foods already
    // there. The 30 is the serving of food 3; food 2 has a serving of 0 and gets 100.
    nav.pop(QVariant::fromValue(QList<int>{3, 2, 3}));
    const QString added = QString::fromUtf8(
        join({"Desayuno[a111,b112|a121,b122,c30,b100,c30|a131,b132]", kC, kN}).c_str());
    EXPECT_TRUE(waitUntil([&] { return describeCopy(page->diet()) == added; }));
    // Repeats the awaited condition on purpose: a wait that ran out says only that it failed,
    // while this prints the two texts.
    EXPECT_EQ(describeCopy(page->diet()), added);
    EXPECT_EQ(describeFields(meals), added);

    QToolButton *replace = meals->foodCard(0, 0, 1)->findChild<QToolButton *>(QStringLiteral("dietFoodReplace"));
    replace->click();
    answerCatalogue(QVariant());
    EXPECT_EQ(describeCopy(page->diet()), added);
    meals->foodCard(0, 0, 1)->findChild<QToolButton *>(QStringLiteral("dietFoodReplace"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<FoodListPage *>(nav.currentPage()) != nullptr; }));
    EXPECT_EQ(qobject_cast<FoodListPage *>(nav.currentPage())->confirmButton(), nullptr) << "single-select";
    // One id and not a list, as replacing expects. The entry b112 becomes c30: the old amount goes
    // with the old food, and the new one starts at its own serving.
    nav.pop(QVariant(3));
    const QString replaced = QString::fromUtf8(
        join({"Desayuno[a111,c30|a121,b122,c30,b100,c30|a131,b132]", kC, kN}).c_str());
    EXPECT_TRUE(waitUntil([&] { return describeCopy(page->diet()) == replaced; }));
    EXPECT_EQ(describeCopy(page->diet()), replaced);
    EXPECT_EQ(describeFields(meals), replaced);

    rebuilding(meals, [&] {
        // The third food of the second menu, the first of the two c30. Its twin at the end must
        // stay, so a deletion has to go by position and not by food id.
        meals->foodCard(0, 1, 2)->findChild<QToolButton *>(QStringLiteral("dietFoodDelete"))->click();
    });
    const QString deleted =
        QString::fromUtf8(join({"Desayuno[a111,c30|a121,b122,b100,c30|a131,b132]", kC, kN}).c_str());
    EXPECT_EQ(describeCopy(page->diet()), deleted);
    EXPECT_EQ(describeFields(meals), deleted);
}

TEST_F(DietPageTest, MealsAreNamedByCountAndTheNewOneIsShown)
{
    Diet diet = threeMeals();
    // Starts with two meals, so the first one added is the third.
    diet.mutableDietMeals().pop_back();
    DietPage *page = openEditing(diet);
    DietMealsView *meals = page->meals();
    rebuilding(meals, [&] { meals->addButton()->click(); });
    EXPECT_EQ(meals->currentPage(), 2);
    EXPECT_EQ(meals->nameField(2)->text(), QStringLiteral("Meal 3"));
    // Removing the new meal and adding another gives "Meal 3" again and not "Meal 4": the name
    // comes from the present count and not from a running number.
    meals->removePage(2);
    meals->addPage();
    EXPECT_EQ(meals->nameField(2)->text(), QStringLiteral("Meal 3"));
    // A new meal comes with one menu without foods, so there is a place to add the first food.
    ASSERT_EQ(page->diet().dietMeals()[2].mealOptions.size(), 1u);
    EXPECT_TRUE(page->diet().dietMeals()[2].mealOptions[0].mealFoods().empty());
}

TEST_F(DietPageTest, TheWheelOverTheMealTabsScrollsThePageAndKeepsTheMeal)
{
    DietPage *page = openEditing(threeMeals());
    QTabBar *tabs = page->meals()->tabBar();
    ASSERT_NE(tabs, nullptr);
    // The middle tab leaves room on both sides, so a change of tab in either direction would be
    // seen.
    tabs->setCurrentIndex(1);
    const QPointF at = QRectF(tabs->rect()).center();
    QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // QTabBar by itself changes its tab on a wheel turn. sendEvent() delivers the event at once,
    // so the index can be compared right after it.
    QCoreApplication::sendEvent(tabs, &wheel);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(page->meals()->currentPage(), 1);
}

TEST_F(DietPageTest, AmountFieldsTakeFourDigitsAndALetterEmptiesThem)
{
    DietPage *page = openEditing(threeMeals());
    OutlinedLineEdit *amount = page->meals()->amountField(0, 0, 0);
    EXPECT_EQ(amount->label(), QStringLiteral("Amount (Weight)"));
    // The hint is the serving of the food, 40 for Avena, and not the amount stored in the diet.
    EXPECT_EQ(amount->placeholderText(), QStringLiteral("40"));
    retype(amount, QStringLiteral("1234"));
    // The field refuses the fifth digit and keeps the four it has; the text is not emptied, as it
    // is for a letter.
    QTest::keyClicks(amount, QStringLiteral("5"));
    EXPECT_EQ(amount->text(), QStringLiteral("1234"));
    EXPECT_EQ(page->diet().dietMeals()[0].mealOptions[0].mealFoods()[0].foodAmount, QStringLiteral("1234"));

    retype(amount, QStringLiteral("120"));
    QTest::keyClicks(amount, QStringLiteral("g"));
    EXPECT_EQ(amount->text(), QString());
    // The stored amount is then present but empty, so the nutrients count as zero and do not keep
    // the value of the earlier 120.
    EXPECT_EQ(page->diet().dietMeals()[0].mealOptions[0].mealFoods()[0].foodAmount, QString());
    EXPECT_EQ(nutrient(page->meals()->foodTotals(0, 0, 0), "calories"), QStringLiteral("0 kJ / 0 Kcal"));
    // The same object as before: typing updates the diet and the totals without building the page
    // anew, which would take the focus away in the middle of an entry.
    EXPECT_EQ(page->meals()->amountField(0, 0, 0), amount) << "typing keeps the field";

    // The field still writes into its own entry after a meal before it goes.
    page->meals()->movePage(0, 1);
    // Desayuno is at index 1 after the move, so the 60 has to land there and not in the Comida
    // that took its old place.
    retype(page->meals()->amountField(1, 0, 0), QStringLiteral("60"));
    EXPECT_EQ(page->diet().dietMeals()[1].mealOptions[0].mealFoods()[0].foodAmount, QStringLiteral("60"));
    page->meals()->removePage(0);
    // With Comida gone, Desayuno is at index 0 again. The 7 replaces 112 beside the 60 typed
    // earlier, which gives a60,b7.
    retype(page->meals()->amountField(0, 0, 1), QStringLiteral("7"));
    EXPECT_EQ(describeCopy(page->diet()),
              QString::fromUtf8(join({"Desayuno[a60,b7|a121,b122|a131,b132]", kN}).c_str()));
}

TEST_F(DietPageTest, NutrientValuesOfFoodsMenusAndTheDietFollowTheAmounts)
{
    Diet diet = threeMeals();
    // Two menus of unlike size, 258 kcal and 200 kcal, so that a mean, a sum and the first menu
    // alone would each give a different total.
    std::vector<DietMealOption> menus{DietMealOption(std::vector<DietFood>{DietFood(1, "50"), DietFood(2, "200")}),
                                      DietMealOption(std::vector<DietFood>{DietFood(3, "100")})};
    diet.setDietMeals(std::vector<DietMeal>{DietMeal(QStringLiteral("Comida"), menus)});
    DietPage *page = open(diet);
    DietMealsView *meals = page->meals();

    // Oats, 50 g.
    QWidget *oats = meals->foodTotals(0, 0, 0);
    // 380 kcal per 100 g at 50 g is 190 kcal, and 190 * 4.184 = 794.96 is shown as 795 kJ.
    EXPECT_EQ(nutrient(oats, "calories"), QStringLiteral("795 kJ / 190 Kcal"));
    EXPECT_EQ(nutrient(oats, "proteins"), QStringLiteral("5.00 gr"));
    EXPECT_EQ(nutrient(oats, "carbohydrates"), QStringLiteral("30.00 gr"));
    EXPECT_EQ(nutrient(oats, "sugarCarbohydrates"), QStringLiteral("1.00 gr"));
    EXPECT_EQ(nutrient(oats, "totalFats"), QStringLiteral("3.50 gr"));
    EXPECT_EQ(nutrient(oats, "saturedFats"), QStringLiteral("0.75 gr"));

    // Oats 50 g and broccoli 200 g.
    QWidget *menu = meals->menuTotals(0, 0);
    // 190 kcal of oats and 34 * 2 = 68 kcal of broccoli make 258; 258 * 4.184 = 1079.47 is shown
    // as 1079 kJ.
    EXPECT_EQ(nutrient(menu, "calories"), QStringLiteral("1079 kJ / 258 Kcal"));
    EXPECT_EQ(nutrient(menu, "proteins"), QStringLiteral("10.60 gr"));
    EXPECT_EQ(nutrient(menu, "carbohydrates"), QStringLiteral("44.00 gr"));
    EXPECT_EQ(nutrient(menu, "sugarCarbohydrates"), QStringLiteral("4.40 gr"));
    EXPECT_EQ(nutrient(menu, "totalFats"), QStringLiteral("4.30 gr"));
    EXPECT_EQ(nutrient(menu, "saturedFats"), QStringLiteral("0.95 gr"));

    // One meal: the mean of its two menus.
    const auto total = [&](const char *key) {
        auto *tile = page->totals() ? page->totals()->findChild<InfoTile *>(QLatin1String(key)) : nullptr;
        return tile ? tile->value() : QStringLiteral("<none>");
    };
    // (258 + 200) / 2 = 229 kcal. The menus of a meal are alternatives, so their values are
    // averaged and not added.
    EXPECT_EQ(total("calories"), QStringLiteral("958 kJ / 229 Kcal"));
    EXPECT_EQ(total("proteins"), QStringLiteral("15.30 gr"));
    EXPECT_EQ(total("carbohydrates"), QStringLiteral("22.00 gr"));
    EXPECT_EQ(total("sugarCarbohydrates"), QStringLiteral("2.20 gr"));
    EXPECT_EQ(total("totalFats"), QStringLiteral("8.50 gr"));
    EXPECT_EQ(total("saturedFats"), QStringLiteral("1.50 gr"));

    // The mackerel at 200 g: 400 kcal in its menu, a mean of 329.
    page->editButton()->click();
    retype(meals->amountField(0, 1, 0), QStringLiteral("200"));
    EXPECT_EQ(nutrient(meals->foodTotals(0, 1, 0), "calories"), QStringLiteral("1674 kJ / 400 Kcal"));
    EXPECT_EQ(nutrient(meals->menuTotals(0, 1), "totalFats"), QStringLiteral("25.40 gr"));
    // (258 + 400) / 2 = 329 kcal, and 329 * 4.184 = 1376.54 is shown as 1377 kJ. The total follows
    // the typing without a save.
    EXPECT_EQ(total("calories"), QStringLiteral("1377 kJ / 329 Kcal"));

}

TEST_F(DietPageTest, AFoodTheCatalogueLacksCountsNothingAndIsSavedAsItIs)
{
    Diet diet = threeMeals();
    // No food of the catalogue has the id 99. The card shows a substitute text and the values stay
    // at zero whatever the amount is.
    std::vector<DietMealOption> menus{DietMealOption(std::vector<DietFood>{DietFood(99, "200")})};
    diet.setDietMeals(std::vector<DietMeal>{DietMeal(QStringLiteral("Cena"), menus)});
    DietPage *page = openEditing(diet);
    DietMealsView *meals = page->meals();
    EXPECT_EQ(meals->foodCard(0, 0, 0)->findChild<SchemeText *>(QStringLiteral("dietFoodTitle"))->text(),
              QStringLiteral("Food not available"));
    EXPECT_EQ(nutrient(meals->foodTotals(0, 0, 0), "calories"), QStringLiteral("0 kJ / 0 Kcal"));
    EXPECT_EQ(nutrient(meals->menuTotals(0, 0), "proteins"), QStringLiteral("0.00 gr"));
    retype(meals->amountField(0, 0, 0), QStringLiteral("150"));
    ASSERT_TRUE(runTask(page->saveChanges()));
    // The unknown id has to survive the save, or opening and saving a diet would lose foods that
    // are merely missing from the catalogue. The id goes out as a number and the amount as text.
    EXPECT_EQ(lastBody()["diet_meals"][0]["diet_meal_options"][0]["diet_meal_foods"][0]["diet_food_id"], 99);
    EXPECT_EQ(lastBody()["diet_meals"][0]["diet_meal_options"][0]["diet_meal_foods"][0]["diet_food_amount"], "150");
}

TEST_F(DietPageTest, MealPagesShareTheHeightOfTheLargestMeal)
{
    Diet diet = threeMeals();
    // Gives the middle meal a fourth menu, so the largest meal is neither the first nor the last.
    diet.mutableDietMeals()[1].mealOptions.emplace_back(std::vector<DietFood>{DietFood(1, "1"), DietFood(2, "2")});
    // Meal 2: 8 foods in 4 menus.
    EXPECT_EQ(DietMealsView::mealPagesHeight(diet, false), 80 + 130 * 8 + 120 * 4);
    // For viewing, 80 + 1040 + 480 = 1600; for editing, 80 + 1440 + 800 + 80 = 2400. The other
    // meals, with 6 foods in 3 menus, would need 1220 and 1840, but the pages share the larger
    // height.
    EXPECT_EQ(DietMealsView::mealPagesHeight(diet, true), 80 + 180 * 8 + 200 * 4 + 80);
}

} // namespace

} // namespace test_diet_page
