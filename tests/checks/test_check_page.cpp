// The body-check editor against a routed backend: the values in both unit
// systems, the input filter, validation, who may edit, saving and
// discarding on a copy, the tutorial and the body outline's dots.

#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/checks/body_outline.h"
#include "page/checks/check_fields.h"
#include "page/checks/check_page.h"
#include "page/checks/check_photos.h"
#include "support/post_editor_harness.h"
#include "support/tab_walk.h"
#include "support/real_dialogs.h"
#include "ui/frame_fixture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/outlined_field.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace test_check_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const QByteArray kCreate = "/wp-json/custom/v1/check";
// The 7 here is the postId that storedCheck() sets, so saving that record goes to this target.
// Change the two together, or the routed answer no longer fits the record under test.
const QByteArray kUpdate = "/wp-json/custom/v1/check/7";

// The created and modified dates are equal on purpose, so the page shows no edited date unless a
// test changes one. The single photo gives the form its first tile, checkPhotoTile0, which the tab
// walk expects. Measures not set here keep the defaults of Check.
Check storedCheck(const QString &author)
{
    Check check;
    check.postId = 7;
    check.postTitle = QStringLiteral("Enero");
    check.description = QStringLiteral("En ayunas");
    check.createdDate = QStringLiteral("2024-01-05T10:00:00");
    check.modifiedDate = QStringLiteral("2024-01-05T10:00:00");
    check.authorName = author;
    check.checkWeight = QStringLiteral("80");
    check.checkNeck = QStringLiteral("38");
    check.checkChest = QStringLiteral("100");
    check.checkWaist = QStringLiteral("81");
    check.setCheckPhotos(QStringList{QStringLiteral("http://127.0.0.1:1/uploads/checks/a.jpg")});
    return check;
}

// A text field of a multipart body.
QString formField(const QByteArray &body, const QString &name)
{
    // The pattern takes the part's name, the rest of that header line, further header lines if
    // there are some, the blank line, and then as little as possible up to a line break followed
    // by two dashes, where the next boundary starts. From name="check_weight", a blank line, 72.5
    // and the boundary it captures 72.5. The name is escaped so that brackets in it count as plain
    // characters, and the dot option lets a value run over several lines.
    const QRegularExpression field(QStringLiteral("name=\"%1\"[^\\r\\n]*\\r\\n(?:[^\\r\\n]+\\r\\n)*\\r\\n(.*?)\\r\\n--")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = field.match(QString::fromUtf8(body));
    // A field that was not sent must not look like one sent empty, because several cases expect an
    // empty value. The marker text makes those comparisons fail when the part is missing.
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<absent>");
}

// Opens the editor as the signed-in user ana against routed answers, and reads back what the page
// sent. A test that needs other answers or another user sets them after SetUp() and before it
// opens the page or saves.
class CheckPageTest : public PostEditorHarness<FrameTest> {
protected:
    // The base fixture is set up first, since the routes and the navigator used here come from it.
    // User, token and routes are in place before the navigator is shown, so whatever is opened in
    // it finds them.
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        signIn(QStringLiteral("ana"), QStringLiteral("Metrico"));
        globalToken = QStringLiteral("tok");
        server.route(kCreate, 200, R"({"success":true,"post_id":9})");
        server.route(kUpdate, 200, R"({"success":true,"post_id":7})");
        server.route("/wp-json/trevalo/v2/getUser/ana", 200, R"({"user_username":"ana","user_unit_system":"Metrico"})");
        showNavigator(480);
    }

    // The whole global user is replaced, so an avatar, a sex or a count set by an earlier test or
    // an earlier call does not carry over. A test that wants such a value sets it after this call.
    static void signIn(const QString &name, const QString &units)
    {
        globalCurrentUser = User();
        globalCurrentUser.userUsername = name;
        globalCurrentUser.userUnitSystem = units;
        // With no checks counted, a new check opens its tutorial sheet by itself. A count above
        // zero keeps that sheet away from the tests that are about something else.
        globalCurrentUser.userChecksCount = 3;
    }

    // An empty optional opens the editor on a new check, already in edit mode. A given check opens
    // for viewing, and its author decides whether it may be edited.
    CheckPage *open(std::optional<Check> check)
    {
        return openPage<CheckPage>(std::move(check));
    }

    // The last create or update.
    QByteArray lastBody() const
    {
        // Walks backwards so that the latest write wins when a test saves more than once. Targets
        // are compared whole, so look-ups and writes to another id are passed over.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->target == kCreate || it->target == kUpdate)
                return it->body;
        // ADD_FAILURE() marks the test as failed but does not leave it. The caller goes on with an
        // empty body, in which formField() finds nothing and answers with its marker.
        ADD_FAILURE() << "no check was sent";
        return {};
    }
    int writes() const { return server.count(kCreate) + server.count(kUpdate); }
};

// ---- values in both unit systems ----

struct ValueCase {
    // Becomes the last part of the test's name, so it has to be unique in its list and hold only
    // letters, digits and underscores.
    const char *name;
    const char *units;
    int field; // -1 the weight, else the measure's index
    // Metric text as the record holds it, whatever units the user has. An empty string here is a
    // value that is present but empty, not an absent one.
    const char *stored;
    const char *shown;
    const char *typed; // null: left as shown
    // What the input filter leaves of the typed text, which can be shorter: 123456.78 typed stays
    // in the field as 12345.7.
    const char *inField;
    const char *sent;
};

// GoogleTest finds this by the type's namespace when it prints a parameter. Without it a failing
// case would be described by the raw bytes of the struct.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckValueTest : public CheckPageTest, public ::testing::WithParamInterface<ValueCase> {};

// Follows one value all the way: stored in metric, shown in the user's units, perhaps retyped,
// then read from the request in metric again. The user is signed in again before the page opens,
// because the units have to be known when the field is filled.
TEST_P(CheckValueTest, ShowsInTheUsersUnitsAndSendsMetric)
{
    const ValueCase &c = GetParam();
    signIn(QStringLiteral("ana"), QString::fromUtf8(c.units));
    Check check = storedCheck(QStringLiteral("ana"));
    const char *key = "check_weight";
    // Form names by measure index, in the same order as the member pointers below and as
    // measureField(). Index 4 has to mean the waist in all three places: check_waist, checkWaist
    // and the fifth field. A change of order in only one of them would compare different measures.
    static const char *const keys[] = {"check_neck",  "check_chest", "check_biceps", "check_forearm",
                                       "check_waist", "check_hip",   "check_thigh",  "check_calf"};
    std::optional<QString> Check::*member = &Check::checkWeight;
    static constexpr std::optional<QString> Check::*members[] = {
        &Check::checkNeck, &Check::checkChest, &Check::checkBiceps, &Check::checkForearm,
        &Check::checkWaist, &Check::checkHip,  &Check::checkThigh,  &Check::checkCalf};
    // A negative index keeps the weight's key and member chosen above, and must not reach the
    // arrays.
    if (c.field >= 0) {
        key = keys[c.field];
        member = members[c.field];
    }
    check.*member = QString::fromUtf8(c.stored);
    CheckPage *page = open(check);
    CheckNumberField *field = c.field < 0 ? page->weightField() : page->measureField(c.field);
    EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));

    page->editButton()->click();
    // A null pointer leaves the field untouched, while an empty string clears it. Both matter:
    // 80.1 left alone must be sent as 80.1, and 38 cleared must be sent empty.
    if (c.typed)
        retype(field, QString::fromUtf8(c.typed));
    EXPECT_EQ(field->text(), QString::fromUtf8(c.inField));
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(formField(lastBody(), QLatin1String(key)), QString::fromUtf8(c.sent));
}

// Worked values: 80 kg is 176.37 lb, shown as 176.4, and 81 cm is 31.89 in, shown as 31.9. The
// unchanged cases guard against converting the rounded text back: 80.1 cm shows as 31.5 in, which
// would return as 80.01 and be sent as 80.0, so the stored value has to be used while nobody
// types. The largest length, 99999.9 in, gives 253999.7 cm, more digits than the filter lets a
// user type. A unit system that is empty shows metric values.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckValueTest,
    ::testing::Values(
        ValueCase{"MetricWeightWithOneDecimal", "Metrico", -1, "80", "80.0", nullptr, "80.0", "80.0"},
        ValueCase{"ImperialWeightInPounds", "Imperial", -1, "80", "176.4", nullptr, "176.4", "80.0"},
        ValueCase{"ImperialWaistInInches", "Imperial", 4, "81", "31.9", nullptr, "31.9", "81.0"},
        ValueCase{"ImperialPoundsEntered", "Imperial", -1, "70", "154.3", "176.4", "176.4", "80.0"},
        ValueCase{"ImperialInchesEntered", "Imperial", 4, "", "", "31.9", "31.9", "81.0"},
        ValueCase{"UnchangedInchesDoNotDrift", "Imperial", 1, "80.1", "31.5", nullptr, "31.5", "80.1"},
        ValueCase{"UnchangedPoundsDoNotDrift", "Imperial", -1, "72.3", "159.4", nullptr, "159.4", "72.3"},
        ValueCase{"CommaAsDecimalPoint", "Metrico", -1, "80", "80.0", "72,5", "72,5", "72.5"},
        ValueCase{"FilterKeepsFiveDigitsAndOneDecimal", "Metrico", 2, "", "", "123456.78", "12345.7", "12345.7"},
        ValueCase{"FilterKeepsOneDecimalAfterComma", "Metrico", 3, "", "", "72,45", "72,4", "72.4"},
        ValueCase{"LargestImperialLength", "Imperial", 6, "", "", "99999.9", "99999.9", "253999.7"},
        ValueCase{"UnreadableStoredShowsEmptySendsEmpty", "Metrico", 7, "abc", "", nullptr, "", ""},
        ValueCase{"EmptyMeasureSendsEmpty", "Metrico", 5, "", "", nullptr, "", ""},
        ValueCase{"ClearedMeasureSendsEmpty", "Metrico", 0, "38", "38.0", "", "", ""},
        ValueCase{"OtherUnitSystemShowsMetric", "", 4, "81", "81.0", nullptr, "81.0", "81.0"}),
    [](const ::testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

// Each sign-in is followed by a newly opened page, so every label is read from a page built for
// that user. A system that is neither of the two known ones gets an empty label, not a metric one.
TEST_F(CheckPageTest, UnitLabelsFollowTheUnitSystem)
{
    signIn(QStringLiteral("ana"), QStringLiteral("Imperial"));
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    EXPECT_EQ(page->weightField()->unitLabel(), QStringLiteral("lb"));
    EXPECT_EQ(page->measureField(0)->unitLabel(), QStringLiteral("in"));
    signIn(QStringLiteral("ana"), QStringLiteral("Metrico"));
    page = open(storedCheck(QStringLiteral("ana")));
    EXPECT_EQ(page->weightField()->unitLabel(), QStringLiteral("kg"));
    EXPECT_EQ(page->measureField(7)->unitLabel(), QStringLiteral("cm"));
    signIn(QStringLiteral("ana"), QStringLiteral("Otro"));
    page = open(storedCheck(QStringLiteral("ana")));
    EXPECT_EQ(page->weightField()->unitLabel(), QString());
}

// ---- validation ----

struct InvalidCase {
    const char *name;
    const char *title;
    const char *weight;
    // The expected message, where an empty string also means that the label must be hidden. The
    // test reads this from the first character, which is the terminating zero for an empty string.
    const char *titleError;
    const char *weightError;
};

void PrintTo(const InvalidCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckInvalidTest : public CheckPageTest, public ::testing::WithParamInterface<InvalidCase> {};

// Starts from a new check, so the fields hold nothing but what the case types. With both fields
// empty, both messages must appear from one attempt, so validation may not stop at the first
// fault, yet the user gets a single snack.
TEST_P(CheckInvalidTest, ShowsTheMessagesAndSendsNothing)
{
    const InvalidCase &c = GetParam();
    CheckPage *page = open(std::nullopt);
    typeInto(page->titleField(), QString::fromUtf8(c.title));
    typeInto(page->weightField(), QString::fromUtf8(c.weight));
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(page->titleError()->text(), QString::fromUtf8(c.titleError));
    EXPECT_EQ(shown(page->titleError()), *c.titleError != 0);
    EXPECT_EQ(page->weightError()->text(), QString::fromUtf8(c.weightError));
    EXPECT_EQ(shown(page->weightError()), *c.weightError != 0);
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Incomplete or invalid data")});
    EXPECT_TRUE(page->isEditing());
    // The keys go to the first field to put right.
    EXPECT_EQ(page->window()->focusWidget(),
              *c.titleError ? static_cast<QWidget *>(page->titleField()) : page->weightField());
    // Gives a request sent late the time to arrive. Counting at once could pass while a write was
    // still on its way.
    nothingHappensFor(100);
    EXPECT_EQ(writes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckInvalidTest,
    ::testing::Values(InvalidCase{"EmptyTitle", "", "80", "Enter the check title", ""},
                      InvalidCase{"EmptyWeight", "Mayo", "", "", "Enter your body weight"},
                      InvalidCase{"Both", "", "", "Enter the check title", "Enter your body weight"}),
    [](const ::testing::TestParamInfo<InvalidCase> &info) { return std::string(info.param.name); });

// ---- who may edit ----

TEST_F(CheckPageTest, AnotherUsersCheckIsReadOnlyWithTheMenu)
{
    // The author bea is not the signed-in ana, and that difference alone makes the page read-only
    // here; the record is otherwise the one ana may edit below.
    CheckPage *page = open(storedCheck(QStringLiteral("bea")));
    EXPECT_FALSE(page->canEdit());
    EXPECT_FALSE(shown(page->editButton()));
    ASSERT_NE(page->postMenu(), nullptr);
    EXPECT_TRUE(page->postMenu()->fromPostPage());
    EXPECT_FALSE(page->titleField()->isEnabled());
    EXPECT_FALSE(page->measureField(0)->isEnabled());
    // Asks whether the button is hidden within the page itself, so the answer does not depend on
    // the page's own windows being shown.
    EXPECT_FALSE(page->loadPhotosButton()->isVisibleTo(page));
}

TEST_F(CheckPageTest, OwnCheckShowsEditAndMenuThenEditingShowsHelpCloseConfirm)
{
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    EXPECT_TRUE(page->canEdit());
    EXPECT_TRUE(shown(page->editButton()));
    ASSERT_NE(page->postMenu(), nullptr);
    EXPECT_EQ(page->postMenu()->post().postTitle, QStringLiteral("Enero"));
    EXPECT_FALSE(shown(page->helpButton()));

    page->editButton()->click();
    EXPECT_FALSE(shown(page->editButton()));
    // The menu exists only while viewing, and postMenu() is null during editing. Code that
    // switches modes should ask for it again instead of keeping the pointer.
    EXPECT_EQ(page->postMenu(), nullptr);
    EXPECT_TRUE(shown(page->helpButton()));
    EXPECT_TRUE(shown(page->closeButton()));
    EXPECT_TRUE(shown(page->confirmButton()));
    EXPECT_TRUE(page->loadPhotosButton()->isVisibleTo(page));
    EXPECT_TRUE(page->examplesButton()->isVisibleTo(page));
    EXPECT_TRUE(page->titleField()->isEnabled());
}

// ---- the keyboard and the screen reader ----

struct TabCase {
    const char *name;
    bool editing;
    // The stops after the back button, the form's scroll area left out.
    QStringList stops;
};

void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckTabTest : public CheckPageTest, public ::testing::WithParamInterface<TabCase> {};

// Tab goes through the title bar as it is drawn, then into the form; every
// stop is read by its name, the form's scroll area by the page's.
TEST_P(CheckTabTest, TabFollowsTheTitleBarThenTheFormAndEveryStopIsNamed)
{
    const TabCase &c = GetParam();
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    if (c.editing)
        page->editButton()->click();
    // One stop more than expected is walked, to leave room for the form's scroll area, which may
    // take the focus as well.
    const std::vector<TabStop> walk = tabWalk(page->backButton(), int(c.stops.size()) + 1);

    QStringList objects = objectsOf(walk);
    const qsizetype scroll = objects.indexOf(QStringLiteral("editorScroll"));
    // The scroll area need not be a stop, so its absence is accepted. If it is there, it must come
    // directly before the first stop of the form: at index 2 when viewing, before checkPhotoTile0,
    // and at index 3 when editing, before checkTitle. It is then taken out so that one list of
    // stops serves both situations.
    if (scroll >= 0) {
        EXPECT_EQ(scroll, c.stops.indexOf(c.editing ? "checkTitle" : "checkPhotoTile0")) << "it leads into the form";
        objects.removeAt(scroll);
    }
    // Only the expected number of stops is compared. Without a scroll area the walk has gone one
    // stop past them, and that extra one is checked for its name alone.
    EXPECT_EQ(objects.mid(0, c.stops.size()), c.stops);
    for (const TabStop &stop : walk)
        EXPECT_FALSE(stop.name.isEmpty()) << stop.object.toStdString() << " is read without a name";
    // The index still fits walk, because the entry was removed from the list of names and not from
    // the walk.
    if (scroll >= 0) {
        EXPECT_EQ(walk[std::size_t(scroll)].name, QStringLiteral("Check"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CheckTabTest,
    ::testing::Values(TabCase{"Viewing", false, {"editorEdit", "checkPostMenu", "checkPhotoTile0"}},
                      TabCase{"Editing", true, {"checkHelp", "editorClose", "editorConfirm", "checkTitle"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CheckPageTest, PhotosAreReadByTheirPlaceInTheList)
{
    Check check = storedCheck(QStringLiteral("ana"));
    // Two photos are needed to tell position from total. The tile at index 1 must be read as 2/2,
    // so the spoken number starts from one while tiles and object names start from zero.
    check.setCheckPhotos(QStringList{QStringLiteral("http://127.0.0.1:1/a.jpg"), QStringLiteral("http://127.0.0.1:1/b.jpg")});
    CheckPage *page = open(check);
    ASSERT_NE(page->photoStrip(), nullptr);
    EXPECT_EQ(page->photoStrip()->focusPolicy(), Qt::NoFocus) << "the tiles take the keys, not their row";
    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(page->photoStrip()->tile(1));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Photos 2/2"));

    DraggableSheet *viewer = page->showImageDialog(check.checkPhotos().at(1));
    ASSERT_NE(viewer, nullptr);
    // This variable hides the shown() helper for the rest of the test, so visibility cannot be
    // checked with it below this line.
    QWidget *shown = nullptr;
    // The condition both stores the found widget and tests it, so the pointer is set once the wait
    // succeeds. The assertion has to stay fatal, since the lines after it use that pointer.
    ASSERT_TRUE(waitUntil([&] { return (shown = viewer->findChild<QWidget *>(QStringLiteral("checkPhoto1"))); }));
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(shown);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Photos 2/2"));
}

// ---- creating, saving, discarding ----

TEST_F(CheckPageTest, ANewCheckIsTheUsersAndStaysReadOnlyAfterSaving)
{
    // Set before the page opens, because a new check takes its author's name and avatar from the
    // signed-in user.
    globalCurrentUser.userAvatar = QStringLiteral("https://example.org/ana.png");
    CheckPage *page = open(std::nullopt);
    EXPECT_TRUE(page->isNew());
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->postMenu(), nullptr);
    EXPECT_EQ(page->check().authorName, QStringLiteral("ana"));
    EXPECT_EQ(page->check().authorAvatar, QStringLiteral("https://example.org/ana.png"));
    EXPECT_EQ(page->dates()->findChild<SchemeText *>(), nullptr);

    typeInto(page->titleField(), QStringLiteral("Mayo"));
    typeInto(page->weightField(), QStringLiteral("72,5"));
    page->confirmButton()->click();
    // A click returns before the save is done, unlike runTask() on saveChanges(). Leaving edit
    // mode is the sign that the answer was accepted, and only then are the request and the snack
    // read.
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(server.count(kCreate), 1);
    EXPECT_EQ(formField(lastBody(), QStringLiteral("post_title")), QStringLiteral("Mayo"));
    EXPECT_EQ(formField(lastBody(), QStringLiteral("check_weight")), QStringLiteral("72.5"));
    EXPECT_EQ(snacks.back(), QStringLiteral("Successfully created"));
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(page->postMenu(), nullptr);
    EXPECT_FALSE(page->titleField()->isEnabled());
}

// A lone separator is not empty, so the message for a missing weight stays hidden, but it holds no
// digit and therefore no number. The check is created all the same, with an empty weight.
TEST_F(CheckPageTest, AWeightOfASeparatorAlonePassesAndIsStoredEmpty)
{
    for (const QString &weight : {QStringLiteral(","), QStringLiteral(".")}) {
        SCOPED_TRACE(weight.toStdString());
        // Both rounds share one server, so the count before the round is kept. The second
        // separator expects a total of two creates, not one.
        const int created = server.count(kCreate);
        CheckPage *page = open(std::nullopt);
        typeInto(page->titleField(), QStringLiteral("Mayo"));
        typeInto(page->weightField(), weight);
        page->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return server.count(kCreate) == created + 1; }));
        EXPECT_FALSE(shown(page->weightError()));
        EXPECT_EQ(formField(lastBody(), QStringLiteral("check_weight")), QString());
    }
}

TEST_F(CheckPageTest, ARefusedSaveThenNoLeavesTheGivenCheckAndRestoresItsValues)
{
    // Replaces the accepting answer from SetUp() before the save, so the update is refused by the
    // server and not by validation.
    server.route(kUpdate, 500, "{}");
    const Check given = storedCheck(QStringLiteral("ana"));
    const Check before = given;
    CheckPage *page = open(given);
    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Cambiado"));
    retype(page->weightField(), QStringLiteral("90"));
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(snacks.back(), QStringLiteral("Error updating"));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->check(), before) << "a refused save changes nothing in the record";
    EXPECT_EQ(dialog("loadingDialog"), nullptr);

    // Closing asks whether to keep the changes, and No puts the fields back from the record. This
    // works because the refused save left the record as it was, and it sends nothing: the update
    // count stays at the one refused attempt.
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Enero"));
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("80.0"));
    EXPECT_EQ(page->check(), before);
    EXPECT_EQ(given, before);
    EXPECT_EQ(server.count(kUpdate), 1);
}

// An accepted save moves the point that discarding returns to. After 101 is saved and 120 typed,
// No must bring back 101.0 and not the 100 the page was opened with.
TEST_F(CheckPageTest, DiscardAfterASaveReturnsToTheSavedValues)
{
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Guardado"));
    retype(page->measureField(1), QStringLiteral("101"));
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(snacks.back(), QStringLiteral("Successfully updated"));
    EXPECT_EQ(page->check().postTitle, QStringLiteral("Guardado"));

    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Sin guardar"));
    retype(page->measureField(1), QStringLiteral("120"));
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Guardado"));
    EXPECT_EQ(page->measureField(1)->text(), QStringLiteral("101.0"));
    // The record holds the value as it was sent, with one decimal, although 101 was typed.
    EXPECT_EQ(page->check().checkChest, QStringLiteral("101.0"));
    EXPECT_EQ(server.count(kUpdate), 1);
    EXPECT_TRUE(shown(page->editButton()));
}

// A new check has no stored values to go back to, so the typed title remains as read-only text.
// Since nothing was created, there is neither an edit button nor a menu.
TEST_F(CheckPageTest, CloseWithNoOnANewCheckKeepsWhatWasTypedWithoutActions)
{
    CheckPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Borrador"));
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Borrador"));
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(page->postMenu(), nullptr);
    EXPECT_EQ(writes(), 0);
}

TEST_F(CheckPageTest, BackInEditModeAnsweredNoClosesWithoutSending)
{
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    // Popping may delete the page. The guarded pointer turns null in that case, so the comparison
    // at the end never uses a dangling address.
    QPointer<CheckPage> guard(page);
    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Otro"));
    // The pop cannot finish until the question is answered, so it is started and held, the answer
    // is given, and only then is it run to its end. Waiting for it first would wait for an answer
    // nobody gives.
    QCoro::Task<bool> popping = nav.maybePop();
    answerQuestion("confirmChangesNo");
    EXPECT_TRUE(runTask(std::move(popping)));
    EXPECT_NE(nav.currentPage(), guard.data());
    EXPECT_EQ(writes(), 0);
}

TEST_F(CheckPageTest, DatesShowTheEditedDateOnlyWhenItDiffers)
{
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    EXPECT_NE(page->dates()->findChild<SchemeText *>(QStringLiteral("checkCreated")), nullptr);
    EXPECT_EQ(page->dates()->findChild<SchemeText *>(QStringLiteral("checkModified")), nullptr);
    Check edited = storedCheck(QStringLiteral("ana"));
    edited.modifiedDate = QStringLiteral("2024-02-01T09:00:00");
    page = open(edited);
    auto *modified = page->dates()->findChild<SchemeText *>(QStringLiteral("checkModified"));
    ASSERT_NE(modified, nullptr);
    EXPECT_TRUE(modified->text().startsWith(QStringLiteral("Edited: ")));
}

class CheckTutorialTest : public CheckPageTest, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(CheckTutorialTest, OpensByItselfOnlyForAFirstNewCheck)
{
    const TutorialCase &c = GetParam();
    // Overrides the count from signIn(), and has to come before the page opens, since the tutorial
    // is decided by then.
    globalCurrentUser.userChecksCount = c.count;
    open(c.isNew ? std::nullopt : std::optional<Check>(storedCheck(QStringLiteral("ana"))));
    // A sheet that should open is waited for, and one that should not is given time to appear
    // wrongly. The count after both branches also catches a second sheet.
    if (c.opens)
        EXPECT_TRUE(waitUntil([&] { return nav.findChildren<DraggableSheet *>().size() == 1; }));
    else
        nothingHappensFor(100);
    EXPECT_EQ(nav.findChildren<DraggableSheet *>().size(), c.opens ? 1 : 0);
}

// A missing count is treated like zero for a new check. An existing check does not open the
// tutorial even when the count is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTutorialTest,
    ::testing::Values(TutorialCase{"NewWithoutCount", true, std::nullopt, true},
                      TutorialCase{"NewWithNone", true, 0, true}, TutorialCase{"NewWithSome", true, 2, false},
                      TutorialCase{"Existing", false, std::nullopt, false}),
    [](const ::testing::TestParamInfo<TutorialCase> &info) { return std::string(info.param.name); });

// ---- the body outline ----

struct OutlineCase {
    const char *name;
    std::optional<QString> sex;
    const char *asset;
};

void PrintTo(const OutlineCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckOutlineTest : public CheckPageTest, public ::testing::WithParamInterface<OutlineCase> {};

// The check is by bea while the sex is set on the signed-in user, so a page that looked at the
// author would not follow the cases.
TEST_P(CheckOutlineTest, FollowsTheSignedInUsersSexWhoeverWroteTheCheck)
{
    const OutlineCase &c = GetParam();
    globalCurrentUser.userSex = c.sex;
    CheckPage *page = open(storedCheck(QStringLiteral("bea")));
    EXPECT_EQ(page->outline()->asset(), QString::fromUtf8(c.asset));
    // A matching path alone would not show that the picture is there. Rendering it proves that the
    // resource is built in and can be drawn.
    EXPECT_FALSE(tintedSvg(page->outline()->asset(), QSizeF(180, 350), Qt::black).isNull());
}

// Only Hombre selects the man's outline. Every other value, and none at all, falls back to the
// woman's.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOutlineTest,
    ::testing::Values(OutlineCase{"Man", QStringLiteral("Hombre"), ":/assets/fitness/check_man.svg"},
                      OutlineCase{"Woman", QStringLiteral("Mujer"), ":/assets/fitness/check_woman.svg"},
                      OutlineCase{"Unknown", QStringLiteral("Otro"), ":/assets/fitness/check_woman.svg"},
                      OutlineCase{"Absent", std::nullopt, ":/assets/fitness/check_woman.svg"}),
    [](const ::testing::TestParamInfo<OutlineCase> &info) { return std::string(info.param.name); });

TEST(CheckBodyOutlineTest, EightDotsInMeasureOrderCentredOnTheirPoints)
{
    CheckBodyOutline outline(QStringLiteral(":/assets/fitness/check_woman.svg"));
    // Points within the 180 by 350 outline, in the order neck, chest, biceps, forearm, waist, hip,
    // thigh, calf. The list must have as many entries as kMeasureCount, or the loop would read
    // past its end.
    const QPointF centres[] = {{90, 56}, {90, 105}, {50.4, 112}, {45, 136.5},
                               {90, 140}, {90, 164.5}, {72, 203}, {64.8, 266}};
    for (int i = 0; i < kMeasureCount; ++i) {
        const QRectF dot = outline.dotRect(i);
        // Compared with a small tolerance, because centres such as 50.4 have no exact binary form
        // and the rectangle's centre is computed.
        EXPECT_NEAR(dot.center().x(), centres[i].x(), 1e-9) << i;
        EXPECT_NEAR(dot.center().y(), centres[i].y(), 1e-9) << i;
        EXPECT_EQ(dot.size(), QSizeF(12, 12));
    }
    EXPECT_EQ(outline.size(), QSize(180, 350));
    EXPECT_EQ(measureLabel(1), QStringLiteral("Chest"));
    EXPECT_EQ(measureLabel(8), QString());
    EXPECT_EQ(measureLabel(-1), QString());
    EXPECT_EQ(outline.highlightedIndex(), -1);
    // The highlight is chosen by label and read back as an index, so two measures with the same
    // label could not be told apart. An index of -1 means that no dot is highlighted.
    outline.setSelectedLabel(measureLabel(6));
    EXPECT_EQ(outline.highlightedIndex(), 6);
}

TEST_F(CheckPageTest, FocusMovesTheHighlightThroughTheMeasures)
{
    CheckPage *page = open(storedCheck(QStringLiteral("ana")));
    // Qt gives a widget the keyboard focus only in an active window. Without these two calls
    // setFocus() would merely be remembered, and the highlight would never follow.
    nav.activateWindow();
    QApplication::setActiveWindow(&nav);
    page->editButton()->click();
    EXPECT_EQ(page->outline()->highlightedIndex(), -1);

    page->measureField(1)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->outline()->highlightedIndex() == 1; }));
    EXPECT_EQ(page->selectedMeasureLabel(), QStringLiteral("Chest"));
    EXPECT_EQ(page->outline()->dotRect(1).center(), QPointF(90, 105));

    // Return leads from one measure to the next and takes the highlight along. After the last,
    // index 7, there is no next field, so the focus is given up and the highlight cleared.
    QTest::keyClick(page->measureField(1), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->outline()->highlightedIndex() == 2; }));
    EXPECT_TRUE(page->measureField(2)->hasFocus());

    page->measureField(7)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->outline()->highlightedIndex() == 7; }));
    QTest::keyClick(page->measureField(7), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->outline()->highlightedIndex() == -1; }));
    EXPECT_FALSE(page->measureField(7)->hasFocus());

    // A tap highlights also a field that already has the focus.
    page->measureField(4)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->outline()->highlightedIndex() == 4; }));
    // The weight has no dot on the outline, so giving it the focus must clear the highlight and
    // not leave it on the waist.
    page->weightField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->outline()->highlightedIndex() == -1; }));
    tap(page->measureField(3));
    // Read without waiting, unlike the focus changes above: the highlight has to be set by the
    // time the tap returns.
    EXPECT_EQ(page->outline()->highlightedIndex(), 3);

    // Leaving edit mode clears it, and in view mode a tap highlights nothing.
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(page->outline()->highlightedIndex(), -1);
    tap(page->measureField(5));
    EXPECT_EQ(page->outline()->highlightedIndex(), -1);
    EXPECT_EQ(page->selectedMeasureLabel(), std::nullopt);
}

TEST(CheckFieldsTest, NumberTextNeedsADigit)
{
    EXPECT_TRUE(isNumberText(QStringLiteral("72,5")));
    EXPECT_TRUE(isNumberText(QStringLiteral("80.")));
    EXPECT_FALSE(isNumberText(QStringLiteral(",")));
    EXPECT_FALSE(isNumberText(QStringLiteral(".")));
    EXPECT_FALSE(isNumberText(QString()));
    // The filter keeps the beginning of a text as far as it is allowed. 72,45 loses its second
    // decimal, and a1 gives nothing at all, because the first character already fails and the 1
    // after it is not picked out.
    EXPECT_EQ(filterMeasureInput(QStringLiteral("123456")), QStringLiteral("12345"));
    EXPECT_EQ(filterMeasureInput(QStringLiteral("72,45")), QStringLiteral("72,4"));
    EXPECT_EQ(filterMeasureInput(QStringLiteral("a1")), QString());
}


// ---- an accepted save stays saved, whatever the look-up after it finds ----

struct StoredPhotosCase {
    // Ends the test's name, as in the other case lists, so it needs to be unique and free of
    // spaces.
    const char *name;
    // The user's checks as the backend lists them after the create.
    const char *listed;
    // The message after "Successfully created", if any.
    QString (S::*followUp)() const;
};

void PrintTo(const StoredPhotosCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckStoredPhotosTest : public CheckPageTest, public ::testing::WithParamInterface<StoredPhotosCase> {};

// The create answers with id 9 and the page then looks that id up in the user's list. Whatever the
// list says, the check counts as saved: edit mode ends, the chosen photo is dropped and the
// success message comes first, followed by at most one message about the look-up.
TEST_P(CheckStoredPhotosTest, AnAcceptedCreateIsSavedOnceAndItsPhotoSentOnce)
{
    const StoredPhotosCase &c = GetParam();
    server.route("/wp-json/trevalo/v2/checks/ana", 200, c.listed);
    // An update of the new check would be accepted, so a wrongly repeated write would go through
    // and show up in the count at the end, not stop at an error.
    server.route("/wp-json/custom/v1/check/9", 200, R"({"success":true,"post_id":9})");
    // Deletes the folder with the picture when the test ends, so it has to live until the save has
    // read the file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString photo = savePicture(folder.path(), QStringLiteral("front.png"), Qt::red);

    CheckPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Mayo"));
    typeInto(page->weightField(), QStringLiteral("72"));
    page->loadPhotosButton()->click();
    openFilesWithKeyboard(waitForFileDialog(), {photo});
    ASSERT_TRUE(waitUntil([&] { return page->newPhotoFiles().size() == 1; }));
    page->confirmButton()->click();
    // Both conditions are needed. Nothing is being saved before the save begins either, and the
    // first message alone does not show that the look-up has ended.
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty() && !page->isSaving(); }));

    std::vector<QString> expected{S::current().messageRecordCreatedSuccess()};
    // Calls the member through the current language's texts. A null pointer stands for a look-up
    // that found everything and adds no message.
    if (c.followUp)
        expected.push_back((S::current().*c.followUp)());
    EXPECT_EQ(snacks, expected);
    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(page->newPhotoFiles().isEmpty()) << "the photo went with the accepted write";

    // click() works on a hidden button too, as long as it is enabled, so this is a real second
    // attempt after the save. It must send neither another create nor an update with the photo.
    page->confirmButton()->click();
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kCreate), 1) << "no second check";
    EXPECT_EQ(server.count("/wp-json/custom/v1/check/9"), 0) << "no photo sent again";
}

// The three lists hold the check with its photo, the check without it, and no check. The second
// reports an update error and the third a loading error, each after the success message.
INSTANTIATE_TEST_SUITE_P(
    Answers, CheckStoredPhotosTest,
    ::testing::Values(
        StoredPhotosCase{"WithThePhoto",
                         R"({"posts":[{"post_id":9,"post_title":"Mayo","author_name":"ana","check_weight":"72",)"
                         R"("check_photos":["http://127.0.0.1:1/uploads/checks/f.png"]}],)"
                         R"("pagination":{"total":1,"page":1,"total_pages":1}})",
                         nullptr},
        StoredPhotosCase{"WithoutThePhoto",
                         R"({"posts":[{"post_id":9,"post_title":"Mayo","author_name":"ana","check_weight":"72",)"
                         R"("check_photos":[]}],"pagination":{"total":1,"page":1,"total_pages":1}})",
                         &S::messageUpdateError},
        StoredPhotosCase{"NotFound", R"({"posts":[],"pagination":{"total":0,"page":1,"total_pages":0}})",
                         &S::messageLoadDataError}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_check_page
