// The exercise detail pager: its start, paging through the snapshot it was
// handed, what one exercise's page shows, the shared details flag, the
// column rules and how few pages exist for a long list.

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/exercises/exercise_page.h"
#include "page/exercises/lifted_weights_row.h"
#include "support/detail_pager_fixture.h"
#include "support/recording_server.h"
#include "widget/kit/pager.h"
#include "widget/kit/picture_info_card.h"
#include "widget/widget_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace test_exercise_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Waits until the page is on screen, then runs what showing it queued (its
// layouts among them).
void waitShown(QWidget *page)
{
    // ASSERT_TRUE may only stand in a function returning void, and it leaves this helper alone:
    // after a timeout the calling test is marked failed but still runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page, 20000));
    QCoreApplication::sendPostedEvents();
}

// The default type is one whose page has a lifted-weights row. Fields not set here keep their
// defaults, so a test sets just what it is about.
Exercise exercise(qint64 id, const QString &title, const QString &type = QStringLiteral("Fuerza"))
{
    Exercise e;
    e.postId = id;
    e.postTitle = title;
    e.typeExercise = type;
    e.level = QStringLiteral("1");
    return e;
}

// Ids start at 1 but titles at 0: the entry at index 0 has id 1 and title "E0". Titles therefore
// match page indexes, which lets the tests compare shownTitle() with currentIndex().
std::vector<Exercise> exercises(int n)
{
    std::vector<Exercise> list;
    for (int i = 0; i < n; ++i)
        list.push_back(exercise(i + 1, QStringLiteral("E%1").arg(i)));
    return list;
}

// Swaps process-wide state (the app config, the current user, the loaded messages, the catalogue)
// around each test. The page itself is held by the base fixture, while the server it talks to is
// held here, which makes the order in TearDown matter.
class ExercisePageTest : public DetailPagerFixture<ExercisePage, Exercise> {
protected:
    void SetUp() override
    {
        // The lifted-weights rows ask a local backend that knows nothing.
        server.setDefaultReply(RecordingServer::CannedReply{404, "{}"});
        // Saved before the next line replaces it, otherwise TearDown would restore the test's own
        // config. Both addresses then lead to the recording server, so they must be set before a
        // page is opened.
        savedConfig = appConfig();
        setAppConfig(AppConfig{server.baseUrl(), server.baseUrl() + QStringLiteral("/translate")});
        intl::resetMessagesForTests();
        globalCurrentUser = User();
    }
    // The page goes first, while the server is still alive and the config still points at it. Left
    // to the destructors it would go last, since C++ destroys this class's members before those of
    // its base.
    void TearDown() override
    {
        page.reset();
        // Runs the deletions queued with deleteLater() now. No event loop is running between
        // tests, so without this those objects would linger into the next test with the restored
        // config.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalListExercises.clear();
        setAppConfig(savedConfig);
        intl::resetMessagesForTests();
    }

    // Reads the title from the view of the current page. Where there is no view it gives an empty
    // string, so a comparison with a real title fails instead of crashing on a null pointer.
    QString shownTitle() const
    {
        ExerciseDetailView *v = page->view(page->currentIndex());
        return v ? v->pictureBlock()->titleBand()->title() : QString();
    }

    RecordingServer server;

private:
    AppConfig savedConfig;
};

// For a list that is not empty, expected is start brought into 0..count - 1.
struct StartCase {
    const char *name;
    int count;
    int start;
    // Not read when count is 0, as the test returns before using it.
    int expected;
};

class ExercisePageStartTest : public ExercisePageTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ExercisePageStartTest, StartIndexIsClampedIntoTheList)
{
    open(exercises(GetParam().count), GetParam().start);
    EXPECT_EQ(page->title(), S::current().zudaziruExerciseLabel());
    // An empty list has no page to clamp to, so the checks differ: no pages, no view, and a
    // visible label in their place. The early return keeps the index and title checks below for
    // lists that have a page.
    if (GetParam().count == 0) {
        EXPECT_EQ(page->pager()->count(), 0);
        EXPECT_EQ(page->view(0), nullptr);
        auto *empty = page->pager()->findChild<QLabel *>(QStringLiteral("pagerEmpty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->text(), S::current().exerciseNotFound());
        key(Qt::Key_Right); // nothing to move to, nothing fails
        return;
    }
    EXPECT_EQ(page->currentIndex(), GetParam().expected);
    EXPECT_EQ(shownTitle(), QStringLiteral("E%1").arg(GetParam().expected));
}

// "PastTheEnd" is the nearest wrong index: start 3 in a list of 3 has to give 2, the last page. A
// negative start goes to 0 rather than counting from the end.
INSTANTIATE_TEST_SUITE_P(Starts, ExercisePageStartTest,
                         ::testing::Values(StartCase{"Negative", 3, -4, 0}, StartCase{"PastTheEnd", 3, 3, 2},
                                           StartCase{"FarPastTheEnd", 3, 99, 2}, StartCase{"Inside", 3, 1, 1},
                                           StartCase{"EmptyList", 0, 2, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Three lists are in play: the 3 handed over, a catalogue of 10 and later a catalogue of 1.
// Stopping at index 2 with the title "E2" shows that neither the page count nor the content comes
// from the catalogue.
TEST_F(ExercisePageTest, PagesThroughItsOwnCopyWhateverTheCatalogueDoes)
{
    std::vector<Exercise> shown = exercises(3);
    globalListExercises = exercises(10);
    open(shown, 0);
    // With no slide the new page can be checked right after each key press. The drag test keeps
    // the slide and has to call settlePager() first.
    page->pager()->setSlideDuration(0);
    // The list that opened it and the catalogue change after it opened.
    shown.clear();
    // A single entry with a title of its own: a page that looked here would show "Other" or run
    // out of entries at the first key press.
    globalListExercises = {exercise(99, QStringLiteral("Other"))};

    key(Qt::Key_Right);
    EXPECT_EQ(shownTitle(), QStringLiteral("E1"));
    key(Qt::Key_Right);
    key(Qt::Key_Right); // already on the last
    EXPECT_EQ(page->currentIndex(), 2);
    EXPECT_EQ(shownTitle(), QStringLiteral("E2"));
    key(Qt::Key_Left);
    EXPECT_EQ(shownTitle(), QStringLiteral("E1"));
}

// A drag from fromX to toX along one height of the pager; a smaller toX pulls the page to the
// left, towards the next index.
struct DragCase {
    const char *name;
    int start;
    int fromX;
    int toX;
    int expected;
};

class ExercisePageDragTest : public ExercisePageTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ExercisePageDragTest, ADragTurnsAtMostOnePageWithinTheList)
{
    open(exercises(3), GetParam().start);
    // Below the picture, on the page's background.
    drag(page->pager(), QPointF(GetParam().fromX, 700), QPointF(GetParam().toX, 700));
    // Releasing the drag starts a slide, so the index and the title are read only once the pager
    // has come to rest.
    settlePager();
    EXPECT_EQ(page->currentIndex(), GetParam().expected);
    EXPECT_EQ(shownTitle(), QStringLiteral("E%1").arg(GetParam().expected));
}

// "RightToPrevious" starts on page 2 of 0..2, so it has room to go back twice, yet a 300-pixel
// drag must stop at 1. The two "Stays" cases pull past an end of the list and must return to the
// same page.
INSTANTIATE_TEST_SUITE_P(Drags, ExercisePageDragTest,
                         ::testing::Values(DragCase{"LeftToNext", 0, 350, 50, 1},
                                           DragCase{"RightToPrevious", 2, 50, 350, 1},
                                           DragCase{"RightOnFirstStays", 0, 50, 400, 0},
                                           DragCase{"LeftOnLastStays", 2, 400, 10, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// An empty optional stands for an exercise stored without a type, which is a different case from a
// type the app does not know.
struct TypeCase {
    const char *name;
    std::optional<QString> type;
    bool hasRow;
};

class ExercisePageTypeTest : public ExercisePageTest, public ::testing::WithParamInterface<TypeCase> {};

// Checks the rule twice, once through showsLiftedWeights() and once on the built page, so that the
// two cannot drift apart.
TEST_P(ExercisePageTypeTest, LiftedWeightsRowOnlyForTypesThatLiftWeights)
{
    Exercise e = exercise(42, QStringLiteral("Press"));
    e.typeExercise = GetParam().type;
    EXPECT_EQ(showsLiftedWeights(e), GetParam().hasRow);
    open({e}, 0);
    auto *row = page->view(0)->findChild<LiftedWeightsRow *>();
    EXPECT_EQ(row != nullptr, GetParam().hasRow);
    // The expectation above does not stop the test, and in half of the rule's outcomes there is
    // rightly no row, so the pointer is checked before use. The id must be the exercise's postId.
    if (row) {
        EXPECT_EQ(row->exerciseId(), 42);
    }
}

// An unknown type and a missing type both keep the row: the rule leaves out certain types rather
// than listing the ones allowed.
INSTANTIATE_TEST_SUITE_P(Types, ExercisePageTypeTest,
                         ::testing::Values(TypeCase{"Strength", QStringLiteral("Fuerza"), true},
                                           TypeCase{"Cardio", QStringLiteral("Cardio"), false},
                                           TypeCase{"Stretching", QStringLiteral("Estiramiento"), false},
                                           TypeCase{"UnknownType", QStringLiteral("Yoga"), true},
                                           TypeCase{"NoType", std::nullopt, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// One exercise with labelled and unlabelled keys of every kind.
class ExerciseContentTest : public ExercisePageTest {
protected:
    Exercise fixture() const
    {
        Exercise e = exercise(7, QStringLiteral("Curl"), QStringLiteral("Fuerza"));
        e.description = QStringLiteral("Bend the elbows.");
        e.mainMuscle = QStringLiteral("Gemelo"); // a muscle, but no main-muscle label
        e.level = QStringLiteral("2");
        e.setEquipment(QStringList{QStringLiteral("Mancuernas"), QStringLiteral("Cuerda")});
        // Two muscles with labels and one without, so both ways of naming a tile are met in one
        // list.
        e.setAffectedMuscles(QStringList{QString::fromUtf8("Bíceps"), QStringLiteral("Antebrazo"),
                                         QStringLiteral("Meñique")});
        return e;
    }

    // Finds tiles by object name on the first page. The tests index the result, so they also rely
    // on the tiles being created in the order of the exercise's keys.
    QList<ExerciseTile *> tiles(const QString &name) const
    {
        return page->view(0)->findChildren<ExerciseTile *>(name);
    }
};

TEST_F(ExerciseContentTest, TilesShowLabelsThroughTheTablesAndUnknownKeysAsStored)
{
    open({fixture()}, 0);
    const S &s = S::current();
    // ASSERT rather than EXPECT, because the next line indexes the list and an empty one must end
    // the test first.
    ASSERT_EQ(tiles(QStringLiteral("typeTile")).size(), 1);
    EXPECT_EQ(tiles(QStringLiteral("typeTile"))[0]->label(), s.exerciseTypeStrength());
    ASSERT_EQ(tiles(QStringLiteral("mainMuscleTile")).size(), 1);
    // The main muscle is the exception to showing unknown keys as stored: without a main-muscle
    // label the tile reads "-".
    EXPECT_EQ(tiles(QStringLiteral("mainMuscleTile"))[0]->label(), QStringLiteral("-"));
    EXPECT_TRUE(tiles(QStringLiteral("mainMuscleTile"))[0]->isPrincipal());

    const QList<ExerciseTile *> equipment = tiles(QStringLiteral("equipmentTile"));
    ASSERT_EQ(equipment.size(), 2);
    EXPECT_EQ(equipment[0]->label(), s.exerciseEquipmentDumbbells());
    EXPECT_EQ(equipment[1]->label(), QStringLiteral("Cuerda"));

    const QList<ExerciseTile *> muscles = tiles(QStringLiteral("muscleTile"));
    ASSERT_EQ(muscles.size(), 3);
    EXPECT_EQ(muscles[0]->label(), s.exerciseMuscleBiceps());
    EXPECT_EQ(muscles[1]->label(), s.exerciseMuscleForearm());
    EXPECT_EQ(muscles[2]->label(), QStringLiteral("Meñique"));
}

// The reverse of the previous test: here the type is the key without a label and the main muscle
// is the one that has it, so each table is seen both finding and missing a key.
TEST_F(ExerciseContentTest, UnknownTypeIsShownAsStored)
{
    Exercise e = fixture();
    e.typeExercise = QStringLiteral("Yoga");
    e.mainMuscle = QStringLiteral("Pecho");
    open({e}, 0);
    EXPECT_EQ(tiles(QStringLiteral("typeTile"))[0]->label(), QStringLiteral("Yoga"));
    EXPECT_EQ(tiles(QStringLiteral("mainMuscleTile"))[0]->label(), S::current().exerciseTypeChest());
}

// When everyMuscle is true the expected list is worked out from the muscle table; otherwise it is
// the muscles field unchanged.
struct MusclesCase {
    const char *name;
    std::optional<QStringList> muscles;
    bool everyMuscle;
};

class InvolvedMusclesTest : public ExercisePageTest, public ::testing::WithParamInterface<MusclesCase> {};

TEST_P(InvolvedMusclesTest, CatchAllOrNothingListsTheWholeTableButTheCatchAll)
{
    // The catch-all is a stored key: the interface language does not matter.
    S::load(AppLocale{QStringLiteral("es"), std::nullopt, std::nullopt});
    Exercise e = exercise(1, QStringLiteral("X"));
    e.setAffectedMuscles(GetParam().muscles);
    QStringList expected = GetParam().muscles.value_or(QStringList());
    if (GetParam().everyMuscle) {
        // Taken from the table itself, so a muscle added there needs no change here. The
        // comparison below covers the order too, which must be that of the table's keys.
        expected = mapGlobalExerciseMuscles().keys();
        expected.removeAll(QStringLiteral("Todos"));
    }
    EXPECT_EQ(involvedMuscleKeys(e), expected);
    EXPECT_FALSE(involvedMuscleKeys(e).contains(QStringLiteral("Todos")));
}

INSTANTIATE_TEST_SUITE_P(
    Muscles, InvolvedMusclesTest,
    ::testing::Values(MusclesCase{"Absent", std::nullopt, true}, MusclesCase{"Empty", QStringList{}, true},
                      MusclesCase{"CatchAllAmongOthers", QStringList{QStringLiteral("Abdomen"), QStringLiteral("Todos")},
                                  true},
                      MusclesCase{"OwnInTheirOrder",
                                  QStringList{QString::fromUtf8("Bíceps"), QStringLiteral("Antebrazo")}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The labels under the pictures in the languages whose words run long: a
// label wraps onto further lines where it has words, breaks a word too long
// for the 70-pixel box (with a hyphen in the scripts that write one), and
// only a label too long for its lines is cut; the tile and its row are high
// enough for every line.
struct TileLabelCase {
    const char *name;
    const char *language;
    int width;
};

class TileLabelTest : public ExercisePageTest, public ::testing::WithParamInterface<TileLabelCase> {};

// Opens a page with every equipment and every muscle tile, then rebuilds each label from its
// lines. This shows at once that no line is too wide, no letter is lost and the tile has room for
// the text.
TEST_P(TileLabelTest, LabelsWrapWithinTheirBoxAndAreWholeInEveryLanguage)
{
    // Loaded before the page is opened, so that its tiles are built with labels in this language.
    S::load(AppLocale{QString::fromLatin1(GetParam().language), std::nullopt, std::nullopt});
    Exercise e = exercise(1, QStringLiteral("X"), QStringLiteral("Estiramiento"));
    e.mainMuscle = QStringLiteral("Hombro");
    QStringList equipment = mapGlobalExerciseEquipment().keys();
    e.setEquipment(equipment);
    e.setAffectedMuscles(QStringList{}); // every muscle
    open({e}, 0, QSize(GetParam().width, 800));
    // The heights checked at the end are only meaningful after the layouts have run.
    waitShown(page.get());

    QList<ExerciseTile *> tiles;
    for (const char *name : {"typeTile", "mainMuscleTile", "equipmentTile", "muscleTile"})
        tiles += page->view(0)->findChildren<ExerciseTile *>(QLatin1String(name));
    // Keeps the loop below from passing on few or no tiles, and makes tiles[0] valid.
    ASSERT_GT(tiles.size(), 20);
    QFont font = tiles[0]->font();
    // The widths are measured at 12 pixels. This has to match the size the tile uses when it
    // breaks its label, or the 70-pixel check would measure something else.
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    for (const ExerciseTile *tile : tiles) {
        const QString label = tile->label();
        const QStringList lines = tile->labelLines();
        SCOPED_TRACE(label.toStdString() + " -> " + lines.join(u'|').toStdString());
        ASSERT_FALSE(lines.isEmpty());
        // Read back along the label: each line is the next piece of it, or
        // that piece and the hyphen of a broken word.
        qsizetype at = 0;
        // The position at walks through the label. "Schräge Bauchmuskeln" as "Schräge",
        // "Bauchmusk-", "eln" moves it to 7, over the space to 8, then to 17 (the hyphen is not
        // counted) and to 20, the label's length.
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_LE(metrics.horizontalAdvance(lines[i]), 70.0) << i;
            // The space at which a line was broken belongs to neither line, so it is skipped here.
            while (at < label.size() && label.at(at) == u' ')
                ++at;
            const QStringView rest = QStringView(label).mid(at);
            // The whole line is tried first, so a hyphen that is part of the label, as in
            // "Herz-Kreislauf", counts as one of its letters. Only when that fails is a final
            // hyphen taken as one added by the break.
            if (rest.startsWith(lines[i]))
                at += lines[i].size();
            else if (lines[i].endsWith(u'-') && rest.startsWith(lines[i].chopped(1)))
                at += lines[i].size() - 1;
            else
                ADD_FAILURE() << "line " << i << " is not the label's next piece";
        }
        EXPECT_EQ(at, label.size()) << "the whole label, nothing cut";
        // The tile needs 84 pixels besides its lines of text. The cast drops the fraction of a
        // pixel that the line spacing may leave.
        EXPECT_GE(tile->height(), 84 + int(lines.size() * metrics.lineSpacing()));
    }
    // The muscle row shows its tiles whole.
    auto *row = page->view(0)->findChild<QScrollArea *>(QStringLiteral("musclesRow"));
    ASSERT_NE(row, nullptr);
    // Compared with the viewport, not the scroll area, because a horizontal scroll bar takes its
    // height from the viewport.
    for (const ExerciseTile *tile : page->view(0)->findChildren<ExerciseTile *>(QStringLiteral("muscleTile")))
        EXPECT_LE(tile->height(), row->viewport()->height()) << tile->label().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TileLabelTest,
                         ::testing::Values(TileLabelCase{"ru_wide", "ru", 1280}, TileLabelCase{"ru_narrow", "ru", 420},
                                           TileLabelCase{"de_wide", "de", 1280}, TileLabelCase{"de_narrow", "de", 420},
                                           TileLabelCase{"fr_wide", "fr", 1280}, TileLabelCase{"uk_wide", "uk", 1280},
                                           TileLabelCase{"hi_wide", "hi", 1280}, TileLabelCase{"ar_wide", "ar", 1280},
                                           TileLabelCase{"ja_narrow", "ja", 420}),
                         [](const auto &info) { return std::string(info.param.name); });

struct TileBreakCase {
    const char *name;
    QString label;
    QStringList lines;
};

// Needs neither page nor server: a tile can be asked for its lines without being shown.
class TileBreakTest : public ::testing::TestWithParam<TileBreakCase> {};

TEST_P(TileBreakTest, ALabelBreaksAtWordsThenInsideAWordAndIsCutOnlyPastItsLines)
{
    ExerciseTile tile(ExerciseTile::Kind::Equipment, QStringLiteral("key"), GetParam().label);
    QFont font;
    // The break points depend on the width of each letter, so the family is fixed. Where it is not
    // installed Qt puts another font in its place, and the expected lines may no longer hold.
    font.setFamily(QStringLiteral("Noto Sans"));
    tile.setFont(font);
    EXPECT_EQ(tile.labelLines(), GetParam().lines);
}

// Broken words carry at least three letters over ("eln", "aux"), and a hyphen already in the label
// is not doubled. The 11 Japanese characters split 5, 5 and 1 with no hyphen. In the last case the
// third line runs on across words and ends in an ellipsis, as there is no fourth.
INSTANTIATE_TEST_SUITE_P(
    Labels, TileBreakTest,
    ::testing::Values(TileBreakCase{"short", "Bizeps", {"Bizeps"}},
                      TileBreakCase{"two_words", QString::fromUtf8("Unterer Rücken"), {"Unterer", QString::fromUtf8("Rücken")}},
                      TileBreakCase{"long_cyrillic_word", QString::fromUtf8("Дельтовидные"),
                                    {QString::fromUtf8("Дельтовид-"), QString::fromUtf8("ные")}},
                      TileBreakCase{"word_then_long_word", QString::fromUtf8("Schräge Bauchmuskeln"),
                                    {QString::fromUtf8("Schräge"), QString::fromUtf8("Bauchmusk-"),
                                     QString::fromUtf8("eln")}},
                      TileBreakCase{"a_few_letters_go_over_together", QStringLiteral("Abdominaux"),
                                    {QStringLiteral("Abdomin-"), QStringLiteral("aux")}},
                      TileBreakCase{"no_hyphen_after_a_hyphen", QStringLiteral("Herz-Kreislauf"),
                                    {QStringLiteral("Herz-"), QStringLiteral("Kreislauf")}},
                      TileBreakCase{"han_breaks_between_characters", QString::fromUtf8("腹斜筋と腹直筋と広背筋"),
                                    {QString::fromUtf8("腹斜筋と腹"), QString::fromUtf8("直筋と広背"), QString::fromUtf8("筋")}},
                      TileBreakCase{"cut_past_three_lines", QStringLiteral("Musculus extensor carpi radialis longus"),
                                    {QStringLiteral("Musculus"), QStringLiteral("extensor"),
                                     QString::fromUtf8("carpi radia…")}}),
    [](const auto &info) { return std::string(info.param.name); });

struct LevelCase {
    const char *name;
    QString level;
    QColor color;
};

class LevelColourTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelColourTest, EachLevelHasItsColour)
{
    EXPECT_EQ(exerciseLevelColor(GetParam().level), GetParam().color);
}

// Red doubles as the fallback: an unknown level and an empty one get the same colour as level 3.
INSTANTIATE_TEST_SUITE_P(Levels, LevelColourTest,
                         ::testing::Values(LevelCase{"One", "1", exerciseLevelColor("1")},
                                           LevelCase{"ThreeIsRed", "3", QColor(0xEF, 0x9A, 0x9A)},
                                           LevelCase{"UnknownIsRed", "9", QColor(0xEF, 0x9A, 0x9A)},
                                           LevelCase{"EmptyIsRed", "", QColor(0xEF, 0x9A, 0x9A)},
                                           LevelCase{"TwoIsAmber", "2", QColor(0xFF, 0xE0, 0x82)}),
                         [](const auto &info) { return std::string(info.param.name); });

// Levels 2 and 3 are held to exact values in the table above. Level 1 is held only by relation:
// unlike both of them, and with more green than red.
TEST(LevelColourDistinctTest, GreenAmberAndRedDiffer)
{
    EXPECT_NE(exerciseLevelColor("1"), exerciseLevelColor("2"));
    EXPECT_NE(exerciseLevelColor("1"), exerciseLevelColor("3"));
    EXPECT_GT(exerciseLevelColor("1").green(), exerciseLevelColor("1").red());
}

// The flag belongs to the page, not to one exercise's view: it is switched on from the first
// exercise and off from the second, and both times page->infoShown() follows.
TEST_F(ExerciseContentTest, DetailsShownOnOneExerciseStayShownOnTheNext)
{
    Exercise second = fixture();
    // The two exercises differ in title alone, which is what tells below whose panel is being
    // shown.
    second.postTitle = QStringLiteral("Row");
    open({fixture(), second}, 0);
    page->pager()->setSlideDuration(0);
    PictureInfoCard *first = page->view(0)->pictureBlock();
    // The starting state: title over the picture, panel closed, level shown by the marker. With
    // the panel open the level is checked on the badge instead.
    EXPECT_TRUE(first->titleBand()->isVisible());
    EXPECT_FALSE(first->infoPanel()->isVisible());
    EXPECT_TRUE(page->view(0)->findChild<QWidget *>(QStringLiteral("levelMarker"))->isVisible());

    first->infoButton()->click();
    EXPECT_TRUE(page->infoShown());
    EXPECT_TRUE(first->infoPanel()->isVisible());
    EXPECT_EQ(first->infoPanel()->title(), QStringLiteral("Curl"));
    EXPECT_EQ(first->infoPanel()->description(), QStringLiteral("Bend the elbows."));
    EXPECT_TRUE(page->view(0)->findChild<QWidget *>(QStringLiteral("levelBadge"))->isVisible());

    key(Qt::Key_Right);
    PictureInfoCard *next = page->view(1)->pictureBlock();
    // Open without a click on this page's own button, and filled with this exercise's title rather
    // than the one on which it was opened.
    EXPECT_TRUE(next->infoPanel()->isVisible());
    EXPECT_EQ(next->infoPanel()->title(), QStringLiteral("Row"));
    next->infoButton()->click();
    EXPECT_FALSE(page->infoShown());
    EXPECT_TRUE(next->titleBand()->isVisible());
}

struct WidthCase {
    int width;
    bool twoColumns;
};

class ExercisePageWidthTest : public ExercisePageTest, public ::testing::WithParamInterface<WidthCase> {};

// 800 itself still gives one column. The geometry of the two blocks is compared directly, which
// relies on both having the same parent.
TEST_P(ExercisePageWidthTest, TwoEqualHalvesOnlyAbove800)
{
    open({exercise(1, QStringLiteral("A"))}, 0, QSize(GetParam().width, 700));
    waitShown(page.get());
    ExerciseDetailView *v = page->view(0);
    EXPECT_EQ(v->isTwoColumns(), GetParam().twoColumns);
    const QRect left = v->leftColumn()->geometry();
    const QRect info = v->infoBlock()->geometry();
    if (GetParam().twoColumns) {
        EXPECT_EQ(left.top(), info.top());
        // One pixel of slack, since an odd width cannot be split into two equal halves.
        EXPECT_NEAR(left.width(), info.width(), 1);
        EXPECT_LE(left.width() + info.width(), ExerciseDetailView::kMaxContentWidth);
        // Each half is at least 492 pixels at both wide sizes: 1000 / 2 - 8, and the same at 1400
        // because the width counted stops at 1000.
        EXPECT_GE(left.width(), std::min(GetParam().width, 1000) / 2 - 8);
    } else {
        // QRect::bottom() is the last row inside the rectangle, so for stacked blocks that touch
        // it is one less than the next top, which passes.
        EXPECT_LT(left.bottom(), info.top() + 1);
        EXPECT_EQ(left.width(), info.width());
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ExercisePageWidthTest,
                         ::testing::Values(WidthCase{420, false}, WidthCase{800, false}, WidthCase{1000, true},
                                           WidthCase{1400, true}));

// Width of the window, and whether the row must scroll sideways at that width. The last field has
// a default, so only the mirrored case names it.
struct RowCase {
    int width;
    bool scrolls;
    bool rightToLeft = false;
};

class TypeEquipmentRowTest : public ExercisePageTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TypeEquipmentRowTest, ScrollsSidewaysOnlyWhenTooWideAndKeepsTheTilesTogether)
{
    Exercise e = exercise(1, QStringLiteral("Press"));
    e.setEquipment(QStringList{QStringLiteral("Mancuernas"), QStringLiteral("Banco Plano"), QStringLiteral("Barra Larga"),
                               QStringLiteral("Barra Z"), QStringLiteral("Ninguno")});
    page = std::make_unique<ExercisePage>(std::vector<Exercise>{e}, 0);
    // The page is built by hand here instead of through open() so that the direction is set before
    // it is shown and laid out.
    page->setLayoutDirection(GetParam().rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    page->resize(GetParam().width, 700);
    page->show();
    waitShown(page.get());
    auto *row = page->view(0)->findChild<QScrollArea *>(QStringLiteral("typeEquipmentRow"));
    ASSERT_NE(row, nullptr);
    QWidget *strip = row->widget();
    // Two views of the same fact: the scroll bar has a range exactly when the strip is wider than
    // the viewport.
    EXPECT_EQ(row->horizontalScrollBar()->maximum() > 0, GetParam().scrolls);
    EXPECT_EQ(strip->width() > row->viewport()->width(), GetParam().scrolls);
    // Never cut at the foot.
    EXPECT_GE(row->viewport()->height(), strip->height());

    const QList<ExerciseTile *> tiles =
        page->view(0)->findChildren<ExerciseTile *>(QStringLiteral("equipmentTile"));
    ASSERT_EQ(tiles.size(), 5);
    const QWidget *area = tiles[0]->parentWidget();
    // Measured from the leading side: mirrored in a right-to-left layout.
    auto fromLeading = [&](const QRect &r) {
        // right() is the last column inside, hence the extra 1. In an area 300 wide, a tile 90
        // wide at left 210 has right 299 and maps to 300 - 1 - 299 = 0, the leading edge.
        return GetParam().rightToLeft ? QRect(area->width() - 1 - r.right(), r.top(), r.width(), r.height()) : r;
    };
    EXPECT_EQ(fromLeading(tiles[0]->geometry()).left(), 0);
    for (int i = 1; i < tiles.size(); ++i) {
        const QRect before = fromLeading(tiles[i - 1]->geometry());
        const QRect tile = fromLeading(tiles[i]->geometry());
        // Tiles with the same top share a line and stand 8 pixels apart: a tile 70 wide at 0 has
        // right 69, so the next begins at 78. A different top means the tile has wrapped and must
        // start at the leading edge.
        if (tile.top() == before.top())
            EXPECT_EQ(tile.left() - before.right() - 1, 8) << i;
        else
            EXPECT_EQ(tile.left(), 0) << i;
        EXPECT_GE(tile.left(), 0) << i;
        EXPECT_LE(tile.right(), area->width() - 1) << i;
        EXPECT_LE(tile.bottom(), area->height() - 1) << i;
    }
}

// At 420 the tiles wrap or fit without scrolling, and this is repeated right to left; only 240 is
// too narrow for the strip.
INSTANTIATE_TEST_SUITE_P(Widths, TypeEquipmentRowTest,
                         ::testing::Values(RowCase{240, true}, RowCase{420, false}, RowCase{700, false},
                                           RowCase{1280, false}, RowCase{420, false, true}));

// Opening in the middle of 5000 gives the page a neighbour on both sides, so exactly the views
// 2499 to 2501 may exist.
TEST_F(ExercisePageTest, ALongListMakesOnlyThePageInViewAndItsNeighbours)
{
    open(exercises(5000), 2500);
    auto made = [&] {
        // Direct children only, so that just the views the pager holds itself are counted. Turning
        // pages must not make this number grow.
        return page->pager()->findChildren<ExerciseDetailView *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    EXPECT_EQ(made(), 3);
    EXPECT_LE(page->findChildren<LiftedWeightsRow *>().size(), 3);
    EXPECT_NE(page->view(2499), nullptr);
    EXPECT_NE(page->view(2501), nullptr);
    // view() gives null for a page within the list that has not been made, not only for an index
    // outside it.
    EXPECT_EQ(page->view(2502), nullptr);
    page->pager()->next();
    settlePager();
    // Polled rather than checked once, since making the new neighbour and dropping the old one
    // need not both be done when the slide ends.
    EXPECT_TRUE(waitUntil([&] { return made() == 3; }));
    EXPECT_EQ(shownTitle(), QStringLiteral("E2501"));
}

} // namespace

} // namespace test_exercise_page
