// The activity actions menu against a routed backend: its entries, Open
// from the detail sheet, copy and removal with their questions, and what
// closes afterwards (the sheet, or the editor and the sheet under it, never
// the page below them).

#include "controller/clock.h"
#include "controller/detached.h"
#include "generated/l10n.h"
#include "page/activities/activity_page.h"
#include "page/activities/activity_popup_menu.h"
#include "support/activity_samples.h"
#include "support/post_editor_harness.h"
#include "ui/frame_fixture.h"
#include "widget/kit/draggable_sheet.h"

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace test_activity_popup_menu {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The paths are bare, with no query. The fixture routes them, the tests count requests by them,
// and the copy test finds its request by testing whether the target starts with one.
constexpr char kCreate[] = "/wp-json/trevalo/v2/crear_actividad";
constexpr char kDelete[] = "/wp-json/trevalo/v2/borrar_actividad";
constexpr char kNotify[] = "/wp-json/trevalo/v2/add_notification";

// Builds the sample afresh on each call. Tests compare separate calls by value, so two calls must
// give equal activities. "Suelo" comes back as the description in the copied record.
Actividad storedActivity()
{
    return storedActivitySample(QStringLiteral("Suelo"), QStringLiteral("Cancelado"));
}

// ---- the entries ----

struct EntriesCase {
    const char *name;
    bool fromActivityPage;
    // The username to sign in with; an empty one stands for nobody signed in.
    const char *me;
    bool trainer;
    // The expected entries in menu order; an empty list means the menu offers nothing.
    std::vector<int> values;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Failures then print the case's name.
void PrintTo(const EntriesCase &c, std::ostream *os)
{
    *os << c.name;
}

class ActivityMenuEntriesTest : public ::testing::TestWithParam<EntriesCase> {
protected:
    // The signed-in user is a global that outlives the test, so it is reset here; otherwise the
    // next test would start with this case's user.
    void TearDown() override { globalCurrentUser = User(); }
};

TEST_P(ActivityMenuEntriesTest, OffersWhatTheUserMayDo)
{
    const EntriesCase &c = GetParam();
    signInActivityUser(QString::fromLatin1(c.me), c.trainer);
    QWidget context;
    ActivityPopupMenu menu(&context, storedActivity(), c.fromActivityPage);
    EXPECT_EQ(menu.itemValues(), c.values);
    // Copy and Remove come together or not at all, so two or more entries mean the user may manage
    // the activity. The author in the editor has two and gets true; another trainer in the sheet
    // has Open alone and gets false.
    EXPECT_EQ(ActivityPopupMenu::mayManage(storedActivity()), c.values.size() >= 2);
    // The popup shows the same entries.
    Q_EMIT menu.itemsMenu()->aboutToShow();
    // The signal was emitted by hand, so the entries can be read without a popup on screen. The
    // comparison covers their order and number too.
    std::vector<int> shown;
    for (QAction *action : menu.itemsMenu()->actions())
        shown.push_back(action->data().toInt());
    EXPECT_EQ(shown, c.values);
}

constexpr int kOpen = ActivityPopupMenu::Open;
constexpr int kCopy = ActivityPopupMenu::Copy;
constexpr int kRemove = ActivityPopupMenu::Remove;

// Copy and Remove need both authorship and the trainer role: "marta" lacks the first, "ana"
// without the role lacks the second. Being in the editor takes away Open, which leaves another
// trainer there with an empty menu. The case names become test names, so they must be unique and
// hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityMenuEntriesTest,
    ::testing::Values(EntriesCase{"AuthorTrainerInSheet", false, "ana", true, {kOpen, kCopy, kRemove}},
                      EntriesCase{"AuthorTrainerInEditor", true, "ana", true, {kCopy, kRemove}},
                      EntriesCase{"OtherTrainerInSheet", false, "marta", true, {kOpen}},
                      EntriesCase{"OtherTrainerInEditor", true, "marta", true, {}},
                      EntriesCase{"AuthorWithoutTrainerRole", false, "ana", false, {kOpen}},
                      EntriesCase{"SignedOut", false, "", true, {kOpen}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the actions ----

class ActivityMenuTest : public PostEditorHarness<FrameTest> {
protected:
    // The base setup runs first because the server and the navigator used below belong to the
    // harness. The calendar must be the visible current page before a test opens a sheet over it.
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        signInActivityUser(QStringLiteral("ana"), true);
        globalToken = QStringLiteral("tok");
        server.route(kCreate, 200, R"({"success":true,"id_actividad":"50"})");
        server.route(kDelete, 200, R"({"success":true})");
        server.route(kNotify, 200, R"({"success":true})");
        showNavigator(520);
        calendar = new QWidget;
        calendar->setObjectName(QStringLiteral("calendar"));
        nav.push(calendar);
        ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == calendar && calendar->isVisible(); }));
    }

    void TearDown() override
    {
        // A sheet that closed during the test has already cleared this pointer, so only one still
        // open is deleted, and that happens before the harness is torn down.
        if (sheet)
            delete sheet.data();
        PostEditorHarness::TearDown();
    }

    // A detail sheet over the calendar with the menu in it.
    ActivityPopupMenu *openSheet()
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        // The false marks a menu outside the editor, so it offers Open. The callback is the only
        // place that counts reloads.
        auto *menu = new ActivityPopupMenu(body, storedActivity(), false, [this] { ++reloads; }, body);
        column->addWidget(menu);
        sheet = openTitledSheet(calendar, QStringLiteral("Activity"), body, 16, 640);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the menu.
        EXPECT_TRUE(waitUntil([&] { return sheet && sheet->isVisible(); }));
        // What the sheet queued on opening (the keys to its first control) runs now.
        QCoreApplication::sendPostedEvents();
        return menu;
    }

    // Answers the question of that name with one of its buttons.
    void answer(const char *question, const char *button)
    {
        AppDialog *d = nullptr;
        // The lambda keeps the dialog it finds for the click below. If the wait times out, ASSERT
        // leaves only this helper and the calling test runs on to its next check.
        ASSERT_TRUE(waitUntil([&] { return (d = dialog(question)) != nullptr; }));
        d->findChild<QPushButton *>(QLatin1String(button))->click();
    }

    // Counts visible dialogs only, so one that is hidden but not yet destroyed no longer matters.
    bool noDialogs() const
    {
        for (AppDialog *d : nav.findChildren<AppDialog *>())
            if (d->isVisible())
                return false;
        return true;
    }

    QWidget *calendar = nullptr;
    // Turns null when the sheet is destroyed. The tests rely on this to tell a closed sheet (null)
    // from one merely hidden under the editor.
    QPointer<DraggableSheet> sheet;
    int reloads = 0;
};

TEST_F(ActivityMenuTest, OpenShowsTheEditorAboveTheSheetAndReloadsWhenItCloses)
{
    ActivityPopupMenu *menu = openSheet();
    menu->select(kOpen);
    ActivityPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<ActivityPage *>(nav.currentPage())) != nullptr; }));
    // The sheet is hidden, not destroyed, while the editor is open, and no reload has happened
    // yet.
    EXPECT_TRUE(sheet->isHidden());
    EXPECT_EQ(page->actividad(), storedActivity());
    EXPECT_EQ(reloads, 0);

    // Left from view mode: back at the sheet.
    startDetached(nav.maybePop(), "Going back");
    // Going back runs detached, so the reload is awaited before the sheet is looked at.
    ASSERT_TRUE(waitUntil([&] { return reloads == 1; }));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_EQ(nav.currentPage(), calendar);
}

// Differs from the test before it only in the click on the edit button: going back then raises a
// question, and after the answer the sheet is destroyed instead of shown again.
TEST_F(ActivityMenuTest, AnEditorLeftFromEditModeClosesTheSheetItWasOpenedFrom)
{
    ActivityPopupMenu *menu = openSheet();
    menu->select(kOpen);
    ActivityPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<ActivityPage *>(nav.currentPage())) != nullptr; }));
    page->editButton()->click();
    startDetached(nav.maybePop(), "Going back");
    answerQuestion("confirmChangesNo");
    // Both conditions share one wait, so it doesn't matter whether the sheet closes or the reload
    // arrives first.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && reloads == 1; }));
    EXPECT_EQ(nav.currentPage(), calendar);
}

struct CancelCase {
    const char *name;
    int value;
    const char *question;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class ActivityMenuCancelTest : public ActivityMenuTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ActivityMenuCancelTest, CancellingLeavesEverythingOpen)
{
    const CancelCase &c = GetParam();
    ActivityPopupMenu *menu = openSheet();
    menu->select(c.value);
    answer(c.question, "cancelButton");
    ASSERT_TRUE(waitUntil([&] { return noDialogs(); }));
    // That nothing happens can't be waited for as a condition, so the test lets some time pass in
    // which a late close, reload or request would show up.
    nothingHappensFor(50);
    EXPECT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(nav.currentPage(), calendar);
    EXPECT_EQ(reloads, 0);
    // No request of any kind, so opening the sheet must not send one either.
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ActivityMenuCancelTest,
                         ::testing::Values(CancelCase{"Copy", kCopy, "copyActivityDialog"},
                                           CancelCase{"Remove", kRemove, "removeActivityDialog"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActivityMenuTest, TheQuestionsSayWhatTheyDo)
{
    const S &s = S::current();
    ActivityPopupMenu *menu = openSheet();
    menu->select(kCopy);
    AppDialog *copy = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (copy = dialog("copyActivityDialog")) != nullptr; }));
    EXPECT_EQ(copy->title(), s.dialogCopyRecordTitle(s.activitiesSectionLabelSingular()));
    EXPECT_EQ(copy->findChild<QPushButton *>(QStringLiteral("actionButton"))->text(), s.buttonCopy());
    copy->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    // The first question has to be gone before the same menu is asked for the second.
    ASSERT_TRUE(waitUntil([&] { return noDialogs(); }));

    menu->select(kRemove);
    AppDialog *remove = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (remove = dialog("removeActivityDialog")) != nullptr; }));
    EXPECT_EQ(remove->title(), s.dialogRecordDeleteTitle(s.activitiesSectionLabelSingular()));
    auto *confirm = remove->findChild<QPushButton *>(QStringLiteral("actionButton"));
    EXPECT_EQ(confirm->text(), s.buttonConfirm());
    // The removal's confirm button has to carry the error variant.
    EXPECT_EQ(confirm->property("variant").toString(), QStringLiteral("error"));
    remove->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
}

TEST_F(ActivityMenuTest, CopySendsANewInactiveRecordAndClosesTheSheet)
{
    ActivityPopupMenu *menu = openSheet();
    menu->select(kCopy);
    answer("copyActivityDialog", "actionButton");
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && reloads == 1; }));
    EXPECT_TRUE(waitUntil([&] { return noDialogs(); }));
    EXPECT_EQ(nav.currentPage(), calendar);
    // Exactly one create request is required, so the loop below can only pick up that one's body.
    ASSERT_EQ(server.count(kCreate), 1);
    Json body;
    for (const auto &request : server.requests())
        if (request.target.startsWith(kCreate))
            body = Json::parse(request.body.toStdString());
    // A copy is a new record, so it must not carry the id of the activity it came from. It starts
    // inactive, while the other fields checked keep the sample's values.
    EXPECT_FALSE(body.contains("id_actividad"));
    EXPECT_EQ(body["activo"], 0);
    EXPECT_EQ(body["nombre_actividad"], "Pilates");
    EXPECT_EQ(body["descripcion"], "Suelo");
    EXPECT_EQ(body["ubicacion"], "Sala 2");
    EXPECT_EQ(body["fecha"], "2027-03-05");
    EXPECT_EQ(body["hora_inicio"], "10:00");
    EXPECT_EQ(body["hora_fin"], "11:00");
    EXPECT_EQ(body["aforo"], 8);
    EXPECT_EQ(body["antelacion"], 12);
    EXPECT_TRUE(waitForSnack(S::current().messageRecordCreatedSuccess()));
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kNotify), 0) << "a copy tells no one";
}

TEST_F(ActivityMenuTest, AFailedRemovalStillClosesTheSheetAndReloads)
{
    // Routes the path again over the success answer from SetUp, before the menu can send anything.
    server.route(kDelete, 403, R"({"code":"forbidden","message":"no"})");
    ActivityPopupMenu *menu = openSheet();
    menu->select(kRemove);
    answer("removeActivityDialog", "actionButton");
    // The same wait as after a success: a refused removal closes the sheet and reloads too. Only
    // the message differs, and no notification goes out.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && reloads == 1; }));
    EXPECT_TRUE(waitForSnack(S::current().messageRecordDeletedError()));
    EXPECT_EQ(nav.currentPage(), calendar);
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kNotify), 0);
}

TEST_F(ActivityMenuTest, RemovalFromTheEditorClosesTheEditorAndTheSheetButNotTheCalendar)
{
    ActivityPopupMenu *sheetMenu = openSheet();
    sheetMenu->select(kOpen);
    ActivityPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<ActivityPage *>(nav.currentPage())) != nullptr; }));
    ASSERT_NE(page->menu(), nullptr);
    EXPECT_EQ(page->menu()->itemValues(), (std::vector<int>{kCopy, kRemove}));
    // Taken with the editor on top. Editor and sheet both close, yet the depth may fall by one
    // only, since the sheet is not counted as a page; a fall of two would mean that a page below
    // the editor was popped as well.
    const int depth = nav.depth();
    page->menu()->select(kRemove);
    answer("removeActivityDialog", "actionButton");
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && reloads == 1; }));
    EXPECT_TRUE(waitUntil([&] { return noDialogs(); }));
    EXPECT_EQ(nav.currentPage(), calendar);
    EXPECT_EQ(nav.depth(), depth - 1);
    EXPECT_TRUE(waitForSnack(S::current().messageRecordDeletedSuccess()));
    // Each signed-up user hears of it, the cancelled one too.
    EXPECT_TRUE(waitUntil([&] { return server.count(kNotify) == 2; }));
}

} // namespace

} // namespace test_activity_popup_menu
