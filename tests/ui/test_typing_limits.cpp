// Every field with a typing limit, filled from a stored value longer than
// that limit the way its page fills it: the value shows whole and is read
// back unchanged for saving, typing or pasting at or over the limit adds
// nothing, deleting works, and below the limit typing adds up to it again.

#include "controller/global_variables.h"
#include "model/actividad.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "page/activities/activity_form.h"
#include "page/activities/activity_page.h"
#include "page/checks/check_page.h"
#include "page/diets/diet_meals_view.h"
#include "page/diets/diet_page.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/foods/food_page.h"
#include "page/login/auth_form.h"
#include "page/login/register_page.h"
#include "page/trainings/training_page.h"
#include "page/users/assistant_configuration.h"
#include "page/users/user_settings_account.h"
#include "support/activity_samples.h"
#include "support/post_editor_harness.h"
#include "ui/frame_fixture.h"
#include "widget/kit/outlined_field.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>
#include <set>

namespace test_typing_limits {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The field a page filled, and what the page would save from it now.
struct Filled {
    // Stays null unless a fill sets it; the test stops on a null field before touching it.
    QWidget *field = nullptr;
    // Called again after each stage of editing, so it has to read the page at call time and not
    // return a value taken when the page was filled.
    std::function<QString()> saved;
};

// Declared ahead because LimitCase names the fixture in its fill signature, while the fixture
// takes LimitCase as its parameter type.
class TypingLimitTest;

// One row of the table at the end. The test body is the same for all rows; what differs is the
// page a fill opens and the way the value is read back.
struct LimitCase {
    const char *name;
    // Counted as QString::size() counts, so a decimal point in a number takes one place like a
    // digit does.
    int limit;
    // Longer than the limit.
    QString stored;
    // A character the field takes.
    const char *typed;
    // A plain function pointer, so a case can only give a lambda without captures. What it needs
    // must come in through the fixture and the stored text.
    Filled (*fill)(TypingLimitTest &test, const QString &stored);
};

// GoogleTest finds this by argument lookup and uses it in failure output, in place of a dump of
// the struct's bytes.
void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fields come in two kinds. What is not a QLineEdit is cast to OutlinedTextEdit without a
// check, so a new case must hand over one of these two; the same holds for moveToEnd and paste.
QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    return static_cast<OutlinedTextEdit *>(field)->text();
}

// Passing false moves the cursor without selecting. With a selection, the next key would replace
// the stored text and not try to add to it.
void moveToEnd(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->end(false);
    else
        static_cast<OutlinedTextEdit *>(field)->moveCursor(QTextCursor::End);
}

// Goes through the clipboard because a paste reaches the field by another path than key presses,
// and a limit set on one need not hold on the other.
void paste(QWidget *field, const QString &text)
{
    QApplication::clipboard()->setText(text);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->paste();
    else
        static_cast<OutlinedTextEdit *>(field)->paste();
}

// The leading :: is needed: with trevalo's names pulled in, plain "testing" could mean either
// GoogleTest or trevalo::testing.
class TypingLimitTest : public PostEditorHarness<FrameTest>, public ::testing::WithParamInterface<LimitCase> {
public:
    void SetUp() override
    {
        // The base goes first, and the user, token and food are in place before a fill opens its
        // page, since pages are filled from these globals.
        PostEditorHarness::SetUp();
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userAccountType = QStringLiteral("PRO");
        globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
        globalToken = QStringLiteral("tok");
        // Id 1 is the food that the DietFoodAmount meal refers to; FoodAmount opens the front
        // entry of this same list.
        globalListFoods.push_back(Food::fromJson({{"id", 1}, {"title", "Avena"}, {"alimento_racion", 40}}));
        showNavigator(520);
    }

    // The fill lambdas are not members, so this and open() pass on to them what the fixture
    // inherits. LiftedRepetitions hands the navigator to its sheet.
    Navigator *pages() { return &nav; }

    template <typename Page, typename... Args>
    Page *open(Args &&...args)
    {
        return openPage<Page>(std::forward<Args>(args)...);
    }

    // For pages that start in view mode. The wait is an EXPECT because ASSERT macros return void
    // and can't be used in a function that returns a page.
    template <typename Page, typename... Args>
    Page *openEditing(Args &&...args)
    {
        Page *page = open<Page>(std::forward<Args>(args)...);
        page->editButton()->click();
        EXPECT_TRUE(waitUntil([page] { return page->isEditing(); }));
        return page;
    }

    // A stored activity of "ana", with `change` applied, in its editor in
    // edit mode; `read` takes the field back from what the editor saves.
    Filled activity(const std::function<void(Actividad &)> &change, QWidget *(*field)(ActivityForm *),
                    QString (*read)(const Actividad &))
    {
        // Signs in as "ana", the owner of the sample, before the page is built.
        signInActivityUser(QStringLiteral("ana"), true);
        Actividad stored = storedActivitySample(QStringLiteral("Suelo"), QStringLiteral("Apuntado"));
        // Applied before the page opens, so the editor itself puts the long value into the field,
        // as it would with a stored activity.
        change(stored);
        auto *page = openEditing<ActivityPage>(stored);
        // The form is applied to the page's activity at each call, so the value passes through the
        // form's own conversion. Page and read are captured by value because the closure outlives
        // this call.
        return {field(page->form()), [page, read] { return read(page->form()->applyTo(page->actividad())); }};
    }

    // Author and recipient are both "ana", the signed-in user, so that the training and diet pages
    // built on it can be edited.
    static PostFields post(const QString &description)
    {
        return {.postId = 7,
                .postTitle = QStringLiteral("Semana"),
                .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                .authorName = QStringLiteral("ana"),
                .userRecipientName = QStringLiteral("ana"),
                .description = description};
    }

    // Here the text to be saved is taken to be the text in the field, so the saved checks compare
    // the same string as the shown ones.
    static Filled shownText(QWidget *field)
    {
        return {field, [field] { return textOf(field); }};
    }
};

// ActivityAdvance as an example, limit 3 with "1000" stored and "5" typed: typing and pasting
// leave "1000", one Backspace gives "100", another "5" is refused, a second Backspace gives "10",
// and typing "55" ends at "105".
TEST_P(TypingLimitTest, AStoredValueStaysWholeAndOnlyTypingIsLimited)
{
    const LimitCase &c = GetParam();
    const QString &stored = c.stored;
    const QString typed = QString::fromUtf8(c.typed);
    // Guards the table: with a stored value within the limit, the checks below would not test an
    // overlong value.
    ASSERT_GT(stored.size(), c.limit);
    const Filled filled = c.fill(*this, stored);
    QWidget *field = filled.field;
    ASSERT_NE(field, nullptr);
    // A disabled field ignores keys, and "nothing added" would then hold for the wrong reason.
    ASSERT_TRUE(field->isEnabled());

    // QLineEdit's own maxLength would fail here, because it also cuts text set by the program.
    // This is an ASSERT since the later steps count from the stored length.
    ASSERT_EQ(textOf(field), stored) << "shown whole";
    EXPECT_EQ(filled.saved(), stored) << "saved back unchanged";

    // Backspace must take characters off the end for the comparisons with stored.left() to hold.
    moveToEnd(field);
    QTest::keyClicks(field, typed);
    paste(field, typed);
    EXPECT_EQ(textOf(field), stored) << "nothing added past the stored length";

    // One press for each character over the limit: 200 for the activity description, 1 for the
    // training description.
    for (qsizetype i = stored.size(); i > c.limit; --i)
        QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(textOf(field), stored.left(c.limit)) << "deleting works";
    EXPECT_EQ(filled.saved(), stored.left(c.limit));
    // The length now equals the limit exactly, a different edge from the overlong text tried
    // above.
    QTest::keyClicks(field, typed);
    EXPECT_EQ(textOf(field), stored.left(c.limit)) << "nothing added at the limit";

    // Frees one place and then types two characters, so the first has to go in and the second has
    // to be refused.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed + typed);
    const QString full = stored.left(c.limit - 1) + typed;
    EXPECT_EQ(textOf(field), full) << "typing fills up to the limit";
    EXPECT_EQ(filled.saved(), full);
}

// A stored text of that many characters.
QString longText(int length)
{
    // The sentence has 53 characters. For 260, 260 / 53 + 1 gives 5 copies, 265 characters, cut
    // back to 260; without the + 1 there would be only 212.
    const QString sentence = QStringLiteral("Texto guardado más largo de lo que se deja escribir. ");
    return sentence.repeated(length / int(sentence.size()) + 1).left(length);
}

// The last argument turns each case name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypingLimitTest,
    ::testing::Values(
        LimitCase{"ActivityName", 30, "Entrenamiento funcional en grupo", "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      // Capturing stored by reference is fine because activity() runs this lambda
                      // before it returns. The next lambda spells out QWidget * since it must
                      // convert to a function pointer with exactly that return type.
                      return t.activity([&](Actividad &a) { a.nombreActividad = stored; },
                                        [](ActivityForm *f) -> QWidget * { return f->nameField(); },
                                        [](const Actividad &a) { return a.nombreActividad; });
                  }},
        LimitCase{"ActivityDescription", 1000, longText(1200), "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      return t.activity([&](Actividad &a) { a.descripcion = stored; },
                                        [](ActivityForm *f) -> QWidget * { return f->descriptionField(); },
                                        [](const Actividad &a) { return a.descripcion; });
                  }},
        LimitCase{"ActivityPlace", 50, "Polideportivo municipal, sala de actividades dirigidas 2", "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      return t.activity([&](Actividad &a) { a.ubicacion = stored; },
                                        [](ActivityForm *f) -> QWidget * { return f->placeField(); },
                                        [](const Actividad &a) { return a.ubicacion; });
                  }},
        LimitCase{"ActivityAdvance", 3, "1000", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      // The model holds a number, so the text makes a round trip through
                      // toLongLong and QString::number. A stored value with leading zeros would
                      // not come back equal.
                      return t.activity([&](Actividad &a) { a.antelacion = stored.toLongLong(); },
                                        [](ActivityForm *f) -> QWidget * { return f->advanceField(); },
                                        [](const Actividad &a) { return QString::number(a.antelacion); });
                  }},
        LimitCase{"ActivityCapacity", 3, "1200", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      return t.activity([&](Actividad &a) { a.aforo = stored.toLongLong(); },
                                        [](ActivityForm *f) -> QWidget * { return f->capacityField(); },
                                        [](const Actividad &a) { return QString::number(a.aforo); });
                  }},
        LimitCase{"AccountDescription", 500, longText(502), "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      // The description comes from the signed-in user, so it has to be set before
                      // the page is opened.
                      globalCurrentUser.userDescription = stored;
                      return TypingLimitTest::shownText(t.openEditing<UserSettingsAccount>()->descriptionField());
                  }},
        LimitCase{"AssistantDescription", 500, longText(640), "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      globalCurrentUser.userDescription = stored;
                      // Opened without pressing an edit button; the test's check that the field is
                      // enabled covers this.
                      return TypingLimitTest::shownText(t.open<AssistantConfiguration>()->descriptionField());
                  }},
        LimitCase{"TrainingDescription", 1000, longText(1001), "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      Training training(
                          {.post = TypingLimitTest::post(stored), .trainingType = QStringLiteral("Definición")});
                      // At 1001 characters this is the smallest possible excess over the limit of
                      // 1000.
                      return TypingLimitTest::shownText(
                          t.openEditing<TrainingPage>(std::move(training), std::nullopt)->descriptionField());
                  }},
        LimitCase{"DietDescription", 1000, longText(1500), "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      Diet diet({.post = TypingLimitTest::post(stored), .dietType = QStringLiteral("Volumen")});
                      return TypingLimitTest::shownText(
                          t.openEditing<DietPage>(std::move(diet), std::nullopt)->descriptionField());
                  }},
        LimitCase{"CheckDescription", 200, longText(260), "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      Check check;
                      check.postId = 7;
                      check.postTitle = QStringLiteral("Enero");
                      check.authorName = QStringLiteral("ana");
                      check.description = stored;
                      check.checkWeight = QStringLiteral("80");
                      return TypingLimitTest::shownText(t.openEditing<CheckPage>(check)->descriptionField());
                  }},
        LimitCase{"DietFoodAmount", 4, "123456", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      const std::vector<DietFood> foods{DietFood(1, stored)};
                      // One meal with one option and one food, so index 0 at each level reaches
                      // the amount, both in the view and in the diet read back.
                      const std::vector<DietMealOption> menus{DietMealOption(foods)};
                      Diet diet({.post = TypingLimitTest::post(QString()),
                                 .dietType = QStringLiteral("Volumen"),
                                 .dietMeals = std::vector<DietMeal>{DietMeal(QStringLiteral("Desayuno"), menus)}});
                      auto *page = t.openEditing<DietPage>(std::move(diet), std::nullopt);
                      return Filled{page->meals()->amountField(0, 0, 0), [page] {
                                        // Read from the page's diet and not from the field. A
                                        // missing amount becomes an empty string and fails the
                                        // comparison, where dereferencing it would be undefined.
                                        return page->diet().dietMeals()[0].mealOptions[0].mealFoods()[0]
                                            .foodAmount.value_or(QString());
                                    }};
                  }},
        LimitCase{"FoodAmount", 3, "1200", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      auto *view = t.open<FoodDetailView>(globalListFoods.front(), stored.toInt(), 40, false);
                      return Filled{view->amountField(), [view] { return QString::number(view->amount()); }};
                  }},
        LimitCase{"ComplexionHeight", 5, "180.455", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      // The point counts: "180.455" is cut to "180.4", then to "180.", and typing
                      // "55" gives "180.5".
                      return TypingLimitTest::shownText(t.open<ToolsComplexionSection>(true, stored)->heightField());
                  }},
        LimitCase{"ComplexionWrist", 7, "16.12345", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      auto *section = t.open<ToolsComplexionSection>(true, QString());
                      // The constructor is given only a height, so the wrist is set from code,
                      // which must not be cut to 7 characters either.
                      section->wristField()->setText(stored);
                      return TypingLimitTest::shownText(section->wristField());
                  }},
        LimitCase{"LiftedRepetitions", 3, "1234", "5",
                  [](TypingLimitTest &t, const QString &stored) {
                      auto *sheet = t.open<LiftedWeightsSheet>(1, Json::array(), std::make_shared<std::set<qint64>>(),
                                                               nullptr, t.pages());
                      // Set from code as well: "1234" has to stay whole in a field that takes 3
                      // typed digits.
                      sheet->repsField()->setText(stored);
                      return TypingLimitTest::shownText(sheet->repsField());
                  }},
        LimitCase{"RegisterUserName", 20, "ana_lopez_garcia_1990x", "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      auto *page = t.open<RegisterPage>();
                      // 22 characters against a limit of 20: two are deleted, and the final text
                      // is "ana_lopez_garcia_19x".
                      page->userNameField()->edit()->setText(stored);
                      return TypingLimitTest::shownText(page->userNameField()->edit());
                  }},
        LimitCase{"RegisterTrainerCode", 20, "marta_coach_madrid_01", "x",
                  [](TypingLimitTest &t, const QString &stored) {
                      auto *page = t.open<RegisterPage>();
                      page->trainerEdit()->setText(stored);
                      return TypingLimitTest::shownText(page->trainerEdit());
                  }}),
    [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_typing_limits
