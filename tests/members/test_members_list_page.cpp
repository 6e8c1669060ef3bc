// The member directory against a recording backend.

#include "page/members/member_cards.h"
#include "page/members/members_list_page.h"

#include "controller/app_config.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/json.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "support/painted_reading.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "ui/frame_support.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/user_popup_menu.h"

#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace test_members_list_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Builds one user record as a reply carries it. A null coach or status leaves its key out
// altogether instead of sending a JSON null, so a member without a coach is one whose record lacks
// both keys.
Json member(const QString &name, const char *coach = nullptr, const char *status = nullptr)
{
    Json user = Json::object();
    user["user_username"] = name.toStdString();
    user["user_equipment"] = Json::array();
    if (coach)
        user["user_personal_trainer_name"] = coach;
    if (status)
        user["user_status_personal_trainer"] = status;
    return user;
}

// One reply of the directory: the members and the pagination as the backend sends it.
QByteArray usersReply(const std::vector<Json> &users, Json total, Json totalPages)
{
    // The total and the page count are taken as Json, not int, so that a test can send a wrong
    // type: "1" as text or 1.5 pages. per_page and current_page stay fixed, even when the reply
    // stands for page 2.
    Json body = Json::object();
    body["users"] = users;
    body["pagination"] = Json{{"total", total}, {"per_page", 48}, {"current_page", 1}, {"total_pages", totalPages}};
    return QByteArray::fromStdString(body.dump());
}

// Numbers are padded to two digits, so named("m", 3) gives m00, m01 and m02, and names of up to a
// hundred members have one length.
std::vector<Json> named(const QString &prefix, int count)
{
    std::vector<Json> users;
    for (int i = 0; i < count; ++i)
        users.push_back(member(prefix + QString::number(i).rightJustified(2, u'0')));
    return users;
}

// Decodes the query a recorded request was sent with. A key sent twice would keep its last value,
// since the items end up in a map.
std::map<QString, QString> queryOf(const RecordingServer::Recorded &request)
{
    std::map<QString, QString> items;
    // The query is split while still percent-encoded and decoded item by item afterwards. Decoding
    // first would turn the %26 in a search for "Ana & Bea+" into a separator and cut the value in
    // two.
    const QUrlQuery query(QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        items[key] = value;
    return items;
}

// Reads the names from the list's items, in their order, not from the cards. A user without a name
// gives an empty string, so the count still matches the items.
QStringList namesOf(const MembersListPage *page)
{
    QStringList names;
    for (const User &user : page->list()->items())
        names << user.userUsername.value_or(QString());
    return names;
}

// Stands in for the share service and keeps what it is given, so a test can read the shared text
// afterwards. The widget passed along is ignored.
class RecordingShare final : public ShareService {
public:
    std::vector<SharedText> shared;
    void share(QWidget *, SharedText text) override { shared.push_back(std::move(text)); }
};

// Runs a real page on a real navigator against a local recording server. SetUp() points the
// process-wide configuration, token and current user at the test's values and TearDown() puts them
// back, so a test may change them freely. Most tests go through open(), which returns once the
// first loads are over.
class MembersPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        // Titles and ages are compared with English text, so a language loaded by an earlier test
        // must not linger here.
        intl::resetMessagesForTests();
        // The copy is taken before the server's address goes in; TearDown() restores from it,
        // which also undoes later changes such as the store addresses of the invitation test.
        savedConfig_ = appConfig();
        AppConfig config = savedConfig_;
        config.backendBaseUrl = server.baseUrl();
        setAppConfig(config);
        globalToken = QStringLiteral("tok-1");
        // The name matters: the default reply names "coach" as the trainer of both members, so
        // bea's pending request waits for this user, while cai's is already confirmed.
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("coach");
        globalCurrentUser.userAccountType = QStringLiteral("PRO");
        // Two members on a single page: no second page follows, and tests using this reply can
        // count requests exactly.
        server.setDefaultReply({200, usersReply({member(QStringLiteral("bea"), "coach", "pending"),
                                                 member(QStringLiteral("cai"), "coach", "confirmed")},
                                                2, 1)});
        navigator.resize(900, 700);
        // isVisible() is true only when all ancestors are shown, so the checks on buttons need a
        // shown navigator. With the blank page pushed next, the depth is 1 before a test opens the
        // directory and 2 after.
        navigator.show();
        // The page that opens the directory (an editor, the shell).
        navigator.push(new QWidget);
    }

    void TearDown() override
    {
        // Pages are deleted directly, without a pop. The loop ends because the navigator drops a
        // page from its stack once that page is destroyed; the second condition keeps it from
        // spinning when no current page is left.
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // The last pushed route completes once its page is gone.
        EXPECT_TRUE(waitUntil([&] { return !pushed_ || pushed_->isReady(); }));
        // The share service, the configuration, the token and the user are shared by the whole
        // process, so the next test would see whatever is left in them.
        setShareService(nullptr);
        setAppConfig(savedConfig_);
        globalToken.clear();
        globalCurrentUser = User();
    }

    // The page pushed on the navigator, its first page shown.
    MembersListPage *open(bool trainerSelection, bool selectUser, bool customers)
    {
        auto *page = new MembersListPage(trainerSelection, selectUser, customers);
        // The task is kept because it yields the page's result, which pushedResult() reads later.
        // Another open() replaces it, so tests that open several pages in a loop pop each one
        // first.
        pushed_.emplace(navigator.push(page));
        // Waits for settled(), not just for the first reply: a short first page can bring a second
        // load, and request counts taken afterwards would be off if that one were still to come.
        EXPECT_TRUE(waitUntil([&] { return settled(page); }));
        return page;
    }

    // Checks the two loading flags without running the list's queued check, unlike settled(). A
    // failed ASSERT here leaves this helper, not the test that called it.
    void waitIdle(MembersListPage *page)
    {
        ASSERT_TRUE(waitUntil([&] { return !page->list()->isLoading() && !page->list()->isLoadingMore(); }));
    }

    // No load runs, and the check the list queued after its last page (which
    // may load the next one) leaves it so.
    static bool settled(MembersListPage *page)
    {
        const auto idle = [page] { return !page->list()->isLoading() && !page->list()->isLoadingMore(); };
        if (!idle())
            return false;
        // Delivers the list's queued calls right now instead of leaving them to a later turn of
        // the event loop. They may start another load, so the flags are read a second time; if one
        // has started, the caller's waitUntil() tries again.
        QCoreApplication::sendPostedEvents(page->list(), QEvent::MetaCall);
        return idle();
    }

    // Pops the top page and waits until it is gone.
    void popPage()
    {
        // Taken before the pop, because afterwards currentPage() is the page below. The QPointer
        // turns null when the widget is destroyed, which may come later than pop() itself.
        QPointer<QWidget> top = navigator.currentPage();
        navigator.pop();
        ASSERT_TRUE(waitUntil([&] { return top.isNull(); }));
    }

    // The page's result once it has been popped (none when it never comes).
    std::optional<QVariant> pushedResult()
    {
        std::optional<QVariant> result;
        // The lambda captures nothing: the task is moved into the coroutine's own frame, and the
        // result is passed by reference, so it has to stay in scope while the wait runs.
        auto wait = [](QCoro::Task<QVariant> task, std::optional<QVariant> &into) -> QCoro::Task<> {
            into = co_await std::move(task);
        };
        // Moves the task out of the fixture, so the result can be asked for once per open().
        auto waiting = wait(std::move(*pushed_), result);
        waitUntil([&] { return result.has_value(); });
        return result;
    }

    // Members are destroyed in reverse order, so the navigator goes first and the server it talks
    // to is still there at that point.
    RecordingServer server;
    Navigator navigator;

private:
    AppConfig savedConfig_;
    // Empty until open() is used. A test that pushes its page itself leaves it so, and TearDown()
    // then has no route to wait for.
    std::optional<QCoro::Task<QVariant>> pushed_;
};

// The request of page 1 by mode, sort key and search.
struct RequestCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    bool trainerSelection;
    bool selectUser;
    bool customers;
    const char *sortKey;          // null: left as it opens
    std::optional<QString> typed; // applied through the title bar's search
    // The complete query, compared as a whole: a parameter too many fails the test just as a
    // missing one does.
    std::map<QString, QString> sent;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages; without it a struct is shown as raw bytes.
void PrintTo(const RequestCase &c, std::ostream *out)
{
    *out << c.name;
}

class MembersRequest : public MembersPageTest, public ::testing::WithParamInterface<RequestCase> {};

// The query of an untouched directory with changes laid over it. An existing key is replaced, so
// {"order", "desc"} still gives five parameters, while {"subscription", "PRO"} adds a sixth.
std::map<QString, QString> base(std::map<QString, QString> extra)
{
    std::map<QString, QString> sent = {{"page", "1"},       {"per_page", "48"},         {"orderby", "name"},
                                       {"order", "asc"},    {"get_customers", "false"}};
    for (auto &[key, value] : extra)
        sent[key] = value;
    return sent;
}

// Opening the page already sends one request; a sort key or a search leads to a further one. Only
// the last is compared, so one body serves the cases that change nothing and those that do.
TEST_P(MembersRequest, SendsTheModeTheSortOrderAndTheTrimmedSearch)
{
    const RequestCase &c = GetParam();
    MembersListPage *page = open(c.trainerSelection, c.selectUser, c.customers);
    if (c.sortKey) {
        // Setting the key does not load by itself, so the reload is asked for explicitly and run
        // to its end.
        page->setSortKey(QString::fromLatin1(c.sortKey));
        runTask(page->reload());
    }
    if (c.typed) {
        page->search()->start();
        page->search()->field()->setText(*c.typed);
        page->search()->apply();
        waitIdle(page);
    }
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.last().method, "GET");
    EXPECT_EQ(QUrl::fromEncoded(server.last().target).path(), QStringLiteral("/wp-json/trevalo/v2/getUserList"));
    EXPECT_EQ(server.last().header("authorization"), "Bearer tok-1");
    EXPECT_EQ(queryOf(server.last()), c.sent);
}

// Ages run against birth dates: the youngest member has the latest date, so age_asc must ask for
// birth_date in descending order. An unknown key falls back to name ascending, and a search of
// blanks sends no search parameter instead of an empty one. The user picker asks for customers,
// exactly as the customers page does.
INSTANTIATE_TEST_SUITE_P(
    Modes, MembersRequest,
    ::testing::Values(
        RequestCase{"Directory", false, false, false, nullptr, std::nullopt, base({})},
        RequestCase{"Customers", false, false, true, nullptr, std::nullopt, base({{"get_customers", "true"}})},
        RequestCase{"CoachPicker", true, false, false, nullptr, std::nullopt, base({{"subscription", "PRO"}})},
        RequestCase{"UserPicker", false, true, false, nullptr, std::nullopt, base({{"get_customers", "true"}})},
        RequestCase{"NameDescending", false, false, false, "name_desc", std::nullopt, base({{"order", "desc"}})},
        RequestCase{"AgeAscendingIsBirthDateDescending", false, false, false, "age_asc", std::nullopt,
                    base({{"orderby", "birth_date"}, {"order", "desc"}})},
        RequestCase{"AgeDescendingIsBirthDateAscending", false, false, false, "age_desc", std::nullopt,
                    base({{"orderby", "birth_date"}, {"order", "asc"}})},
        RequestCase{"RegisteredAscending", false, false, false, "registered_asc", std::nullopt,
                    base({{"orderby", "registered_date"}})},
        RequestCase{"RegisteredDescending", false, false, false, "registered_desc", std::nullopt,
                    base({{"orderby", "registered_date"}, {"order", "desc"}})},
        RequestCase{"UnknownSortKey", false, false, false, "shoe_size", std::nullopt, base({})},
        RequestCase{"SearchTrimmed", false, false, false, nullptr, QStringLiteral("  Ana & Bea+  "),
                    base({{"search", "Ana & Bea+"}})},
        RequestCase{"BlankSearchSendsNone", false, false, false, nullptr, QStringLiteral("   "), base({})},
        RequestCase{"CoachPickerSearch", true, false, false, nullptr, QStringLiteral(" li "),
                    base({{"subscription", "PRO"}, {"search", "li"}})}),
    [](const ::testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

// Column counts follow the whole window.
struct ColumnCase {
    int width;
    int list;
    int grid;
};

void PrintTo(const ColumnCase &c, std::ostream *out)
{
    *out << c.width;
}

class MembersColumns : public MembersPageTest, public ::testing::WithParamInterface<ColumnCase> {};

// Checks the two static functions first, then that a live page of the same width really uses their
// counts in both view modes.
TEST_P(MembersColumns, FollowTheWindowWidth)
{
    const ColumnCase &c = GetParam();
    EXPECT_EQ(MembersListPage::listColumns(c.width), c.list);
    EXPECT_EQ(MembersListPage::gridColumns(c.width), c.grid);
    // Resized before the page opens, so its first layout already has the width under test.
    navigator.resize(c.width, 600);
    MembersListPage *page = open(false, false, false);
    // Guards the rest: a window kept wider by some minimum size would make the column counts below
    // answer for another width.
    ASSERT_EQ(page->window()->width(), c.width);
    ASSERT_TRUE(page->isGridView());
    EXPECT_EQ(page->list()->columnCount(), c.grid);
    page->toggleViewMode();
    EXPECT_FALSE(page->isGridView());
    EXPECT_EQ(page->list()->columnCount(), c.list);
    ASSERT_EQ(page->cards().size(), 2u);
    // List cells are 3.8 times as wide as high, grid cells square.
    const QWidget *card = page->cards().front();
    // Cell sizes are whole pixels, so the ratio cannot be exact; anything from 3.7 to 3.9 passes.
    EXPECT_NEAR(double(card->width()) / card->height(), 3.8, 0.1);
}

// The list gains a column at each of these widths, while the grid still has 4 at 700 and doubles
// to 8 by 900.
INSTANTIATE_TEST_SUITE_P(Widths, MembersColumns,
                         ::testing::Values(ColumnCase{250, 1, 4}, ColumnCase{700, 2, 4}, ColumnCase{900, 3, 8}),
                         [](const ::testing::TestParamInfo<ColumnCase> &info) {
                             return std::to_string(info.param.width);
                         });

// Every line of a list card keeps the font's whole height inside the card,
// in both themes and at every width.
struct CardLinesCase {
    int width;
    bool dark;
};

void PrintTo(const CardLinesCase &c, std::ostream *out)
{
    *out << c.width << (c.dark ? " dark" : " light");
}

class MemberCardLines : public MembersPageTest, public ::testing::WithParamInterface<CardLinesCase> {
protected:
    // The theme belongs to the whole process, and half of these cases switch it to light. The base
    // class goes first, so the pages are gone before the theme changes and are not restyled on
    // their way out.
    void TearDown() override
    {
        MembersPageTest::TearDown();
        applyTheme(darkTheme());
    }
};

TEST_P(MemberCardLines, HoldTheWholeFontHeight)
{
    // The theme is set before the page is built, so the cards get their fonts and sizes from it
    // from the start.
    applyTheme(GetParam().dark ? darkTheme() : lightTheme());
    // Every field the card can show is filled: name, sex, height, weight and age make up the five
    // lines counted below.
    Json full = member(QStringLiteral("gregory_yung"));
    full["user_sex"] = "Hombre";
    full["user_height"] = "178";
    full["user_weight"] = "82.4";
    // The date is worked out from today, so the member is 33 whenever the test runs.
    full["user_birthdate"] = QDate::currentDate().addYears(-33).toString(QStringLiteral("dd-MM-yyyy")).toStdString();
    server.setDefaultReply({200, usersReply({full, full}, 2, 1)});
    navigator.resize(GetParam().width, 700);
    MembersListPage *page = open(false, false, true);
    ASSERT_FALSE(page->isGridView());
    ASSERT_EQ(page->cards().size(), 2u);
    const MemberCard *card = page->cards().front();
    const QList<ElidedLabel *> lines = card->findChildren<ElidedLabel *>();
    ASSERT_EQ(lines.size(), 5);
    // The layouts the theme's fonts asked for have run once every line fits.
    EXPECT_TRUE(waitUntil([&] {
        // Polls the same two conditions that the loop below checks one by one. The wait only says
        // that some line does not fit; the loop then names the line and its measures.
        return std::all_of(lines.begin(), lines.end(), [&](const ElidedLabel *line) {
            const QRect box(line->mapTo(card, QPoint()), line->size());
            // Font metrics are fractional and widget heights whole, so the need is rounded up: an
            // ascent of 11.6 and a descent of 3.1 add up to 14.7 and take 15 pixels.
            return box.height() >= std::ceil(QFontMetricsF(line->font()).ascent() +
                                             QFontMetricsF(line->font()).descent()) &&
                   card->rect().contains(box);
        });
    }));
    for (const ElidedLabel *line : lines) {
        // An empty label could have the right height without showing anything, so it must not
        // count as a line that fits.
        ASSERT_FALSE(line->text().isEmpty());
        const QFontMetricsF metrics(line->font());
        const QRect box(line->mapTo(card, QPoint()), line->size());
        EXPECT_GE(box.height(), std::ceil(metrics.ascent() + metrics.descent()))
            << line->text().toStdString() << " at " << box.height() << " high";
        EXPECT_TRUE(card->rect().contains(box))
            << line->text().toStdString() << " at " << box.y() << ".." << box.bottom() << " in a card "
            << card->height() << " high";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, MemberCardLines,
                         ::testing::Values(CardLinesCase{1280, false}, CardLinesCase{1280, true},
                                           CardLinesCase{700, false}, CardLinesCase{700, true},
                                           CardLinesCase{600, false}, CardLinesCase{420, false},
                                           CardLinesCase{420, true}),
                         [](const ::testing::TestParamInfo<CardLinesCase> &info) {
                             // The width alone would name two cases 1280, and GoogleTest refuses
                             // duplicate names within a suite.
                             return std::to_string(info.param.width) + (info.param.dark ? "Dark" : "Light");
                         });

// Height and weight as the list card shows them.
struct MeasureCase {
    // Used for both the height and the weight, so each case checks the two functions with the same
    // input.
    const char *stored; // null: absent
    const char *height;
    const char *weight;
};

void PrintTo(const MeasureCase &c, std::ostream *out)
{
    *out << (c.stored ? c.stored : "(absent)");
}

class MemberMeasures : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MemberMeasures, AreRoundedToWholeUnits)
{
    const MeasureCase &c = GetParam();
    User user;
    // A null leaves both fields unset, as in a record without the keys, whereas "" sets them to
    // empty text. Both must show nothing.
    if (c.stored) {
        user.userHeight = QString::fromUtf8(c.stored);
        user.userWeight = QString::fromUtf8(c.stored);
    }
    EXPECT_EQ(memberHeightText(user), isolated(QString::fromUtf8(c.height)));
    EXPECT_EQ(memberWeightText(user), isolated(QString::fromUtf8(c.weight)));
}

// Three outcomes: a number is rounded and gets its unit, text that is no number ("alto") shows a
// dash with the unit, and an empty or absent value shows no unit either.
INSTANTIATE_TEST_SUITE_P(Values, MemberMeasures,
                         ::testing::Values(MeasureCase{"180.6", "181 cm", "181 kg"},
                                           MeasureCase{"180.4", "180 cm", "180 kg"},
                                           MeasureCase{"72.5", "73 cm", "73 kg"}, // halves away from zero
                                           MeasureCase{"175", "175 cm", "175 kg"},
                                           MeasureCase{"alto", "- cm", "- kg"},
                                           MeasureCase{"", "", ""},
                                           MeasureCase{nullptr, "", ""}));

// The age, from the birth date as it travels ("dd-MM-yyyy") or as ISO.
TEST(MemberAge, ReadsTheTravellingFormThenIso)
{
    intl::resetMessagesForTests();
    const QDate today = QDate::currentDate();
    const QDate thirty = today.addYears(-30);
    // Born one day later than thirty years ago, so the thirtieth birthday is tomorrow and the age
    // is still 29. Subtracting the years alone would give 30.
    const QDate notYet = today.addYears(-30).addDays(1);
    // A date with slashes fits neither form and shows the unknown age. So does a birth date of
    // today, which would otherwise read as 0 years. An empty text shows nothing at all.
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {thirty.toString(QStringLiteral("dd-MM-yyyy")), QStringLiteral("30 years")},
        {thirty.toString(Qt::ISODate), QStringLiteral("30 years")},
        {notYet.toString(QStringLiteral("dd-MM-yyyy")), QStringLiteral("29 years")},
        {notYet.toString(Qt::ISODate), QStringLiteral("29 years")},
        {QStringLiteral("31/12/1990"), QString::fromUtf8("¿? years")},
        {today.toString(QStringLiteral("dd-MM-yyyy")), QString::fromUtf8("¿? years")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        User user;
        user.userBirthdate = c.stored;
        EXPECT_EQ(memberAgeText(user), isolated(c.shown)) << c.stored.toStdString();
    }
}

TEST(MemberListCardTexts, ShowTheFilledFieldsOnly)
{
    intl::resetMessagesForTests();
    User user;
    user.userUsername = QStringLiteral("bea");
    user.userSex = QStringLiteral("Mujer");
    user.userHeight = QStringLiteral("180.6");
    user.userBirthdate = QDate::currentDate().addYears(-41).toString(QStringLiteral("dd-MM-yyyy"));
    // The card is built alone, without page or server. With an empty second argument it has no
    // relation menu, and the weight left unset above must give an empty text.
    MemberListCard card(user, {});
    EXPECT_EQ(card.nameText(), isolated(QStringLiteral("bea")));
    // The sex is compared as plain text, while the name, the measures and the age come wrapped by
    // isolated().
    EXPECT_EQ(card.sexText(), QStringLiteral("Mujer"));
    EXPECT_EQ(card.heightText(), isolated(QStringLiteral("181 cm")));
    EXPECT_EQ(card.ageText(), isolated(QStringLiteral("41 years")));
    EXPECT_EQ(card.weightText(), QString());
    EXPECT_EQ(card.menu(), nullptr);
}

// The name and the measures keep their order in either direction.
TEST(MemberListCardTexts, ReadAsTypedInEitherDirection)
{
    User user;
    // Digits next to Latin letters are what right-to-left text reorders: without isolation "ana
    // 83" or "181 cm" could be painted with the number on the other side.
    user.userUsername = QStringLiteral("ana 83");
    user.userHeight = QStringLiteral("180.6");
    user.userWeight = QStringLiteral("72.4");
    struct Case {
        const char *code;
        Qt::LayoutDirection direction;
    };
    for (const Case &c : {Case{"en", Qt::LeftToRight}, Case{"ar", Qt::RightToLeft}}) {
        SCOPED_TRACE(c.code);
        // Loading a language and setting the layout direction are separate steps here, so each
        // case does both.
        S::load(AppLocale{QString::fromLatin1(c.code), std::nullopt, std::nullopt});
        QGuiApplication::setLayoutDirection(c.direction);
        MemberListCard card(user, {});
        // Compares the order in which the text is painted, not the stored string, which would look
        // the same in either direction.
        EXPECT_TRUE(paintedReadsAsTyped(card.nameText(), QStringLiteral("ana 83"), card.font()));
        EXPECT_TRUE(paintedReadsAsTyped(card.heightText(), QStringLiteral("181 cm"), card.font()));
        EXPECT_TRUE(paintedReadsAsTyped(card.weightText(), QStringLiteral("72 kg"), card.font()));
    }
    // Both settings apply to the whole application, and later tests count on English from left to
    // right.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    intl::resetMessagesForTests();
}

// The pending tint: a customer's request waiting for the signed-in user.
struct TintCase {
    const char *name;
    const char *coach;
    const char *status;
    bool pending;
};

void PrintTo(const TintCase &c, std::ostream *out)
{
    *out << c.name;
}

class MemberTint : public ::testing::TestWithParam<TintCase> {};

// Needs no page: the tint depends on the record and on the signed-in user, which the test sets and
// clears itself because it does not use the page fixture.
TEST_P(MemberTint, MarksRequestsWaitingForTheSignedInUser)
{
    const TintCase &c = GetParam();
    globalCurrentUser = User();
    globalCurrentUser.userUsername = QStringLiteral("coach");
    const Json record = member(QStringLiteral("bea"), c.coach, c.status);
    // Goes through the parser, so the trainer and status keys are checked along with the tint.
    const User user = User::fromJson(record);
    MemberListCard list(user, {});
    MemberGridCard grid(user);
    const ColorScheme &scheme = currentTheme().scheme;
    const QColor expected =
        c.pending ? colorWithOpacity(scheme.tertiary, 0.5) : colorWithOpacity(scheme.secondary, 0.05);
    // The casts give both elements one type; a braced list of two different pointer types would
    // not compile in this loop.
    for (const MemberCard *card : {static_cast<MemberCard *>(&list), static_cast<MemberCard *>(&grid)}) {
        EXPECT_EQ(card->isPending(), c.pending);
        EXPECT_EQ(card->fillColor(), expected);
    }
    globalCurrentUser = User();
}

// A card is pending when the status is "pending" and the trainer is the signed-in user. The second
// case breaks the first condition, the third breaks the second, and the last has neither key.
INSTANTIATE_TEST_SUITE_P(Relations, MemberTint,
                         ::testing::Values(TintCase{"PendingOnMe", "coach", "pending", true},
                                           TintCase{"ConfirmedOnMe", "coach", "confirmed", false},
                                           TintCase{"PendingOnAnother", "other", "pending", false},
                                           TintCase{"NoCoach", nullptr, nullptr, false}),
                         [](const ::testing::TestParamInfo<TintCase> &info) { return std::string(info.param.name); });

TEST_F(MembersPageTest, TheTitleShowsTheModeAndTheTotal)
{
    // Three members are sent with a total of 30, so a title that counted the loaded members would
    // show 3 and fail. One total page keeps a second load away.
    server.setDefaultReply({200, usersReply(named(QStringLiteral("m"), 3), 30, 1)});
    const struct {
        bool trainerSelection, selectUser, customers;
        QString title;
    } cases[] = {
        {false, false, false, QStringLiteral("Members (30)")},
        {false, false, true, QStringLiteral("Customers (30)")},
        {true, false, false, QStringLiteral("Coaches (30)")},
        {false, true, false, QStringLiteral("Customers (30)")},
    };
    for (const auto &c : cases) {
        MembersListPage *page = open(c.trainerSelection, c.selectUser, c.customers);
        EXPECT_EQ(page->title(), c.title);
        // The customers and the coach picker come as a list; the others as a grid.
        EXPECT_EQ(page->isGridView(), !c.customers && !c.trainerSelection) << c.title.toStdString();
        popPage();
    }
}

TEST_F(MembersPageTest, ThePickerReturnsTheTappedMemberAndHasNoMenus)
{
    MembersListPage *page = open(false, true, false);
    // The user picker opens as a grid, and the grid's cards are of another type; the menus can be
    // checked only after the switch to the list.
    page->toggleViewMode();
    ASSERT_EQ(page->cards().size(), 2u);
    for (MemberCard *card : page->cards()) {
        auto *listCard = qobject_cast<MemberListCard *>(card);
        ASSERT_NE(listCard, nullptr);
        EXPECT_EQ(listCard->menu(), nullptr);
    }
    // The second card is cai. In the picker a tap closes the page with that member as the result,
    // so the test does not pop anything itself.
    tap(page->cards().at(1));
    const std::optional<QVariant> result = pushedResult();
    ASSERT_TRUE(result && result->canConvert<User>());
    EXPECT_EQ(result->value<User>().userUsername, QStringLiteral("cai"));
    // Just the blank page is left: the picker is gone and no profile was opened on top.
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(MembersPageTest, ListCardsOutsideThePickerCarryTheRelationMenu)
{
    // The customers page opens as a list, and the default reply gives one card of each kind: bea
    // pending, then cai confirmed.
    MembersListPage *page = open(false, false, true);
    ASSERT_FALSE(page->isGridView());
    ASSERT_EQ(page->cards().size(), 2u);
    auto *pending = qobject_cast<MemberListCard *>(page->cards().at(0));
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(pending->menu(), nullptr);
    ASSERT_NE(pending->menu()->button(), nullptr);
    EXPECT_TRUE(pending->isPending());
    EXPECT_FALSE(page->cards().at(1)->isPending());
}

// Back from a member's profile: only the customers are loaded again.
struct ReturnCase {
    const char *name;
    bool trainerSelection;
    bool customers;
    // Whether the return brings exactly one more load of the directory.
    bool reloads;
};

void PrintTo(const ReturnCase &c, std::ostream *out)
{
    *out << c.name;
}

class MembersReturn : public MembersPageTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(MembersReturn, FromTheProfileReloadsOnlyTheCustomers)
{
    const ReturnCase &c = GetParam();
    MembersListPage *page = open(c.trainerSelection, false, c.customers);
    // Only the directory's own loads count: the profile loads its user.
    const auto listLoads = [this] {
        return std::count_if(server.requests().begin(), server.requests().end(), [](const auto &r) {
            return QUrl::fromEncoded(r.target).path() == QLatin1String("/wp-json/trevalo/v2/getUserList");
        });
    };
    const auto before = listLoads();
    tap(page->cards().at(0));
    ASSERT_EQ(navigator.currentRouteName(), QStringLiteral("/profile"));
    // The blank page, the directory and the profile.
    EXPECT_EQ(navigator.depth(), 3);
    navigator.pop();
    // When a reload is due, it is awaited first. The quiet time after it then catches a second,
    // unwanted load, and in the other modes catches the first one.
    if (c.reloads) {
        ASSERT_TRUE(waitUntil([&] { return listLoads() == before + 1; }));
    }
    nothingHappensFor(200);
    EXPECT_EQ(listLoads(), before + (c.reloads ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Modes, MembersReturn,
                         ::testing::Values(ReturnCase{"Directory", false, false, false},
                                           ReturnCase{"Customers", false, true, true},
                                           ReturnCase{"CoachPicker", true, false, false}),
                         [](const ::testing::TestParamInfo<ReturnCase> &info) { return std::string(info.param.name); });

TEST_F(MembersPageTest, ASlowSecondPageLandsAfterASearchAndIsDropped)
{
    // Replies are used up in the order of the requests: page 1, then page 2 held back for 700 ms,
    // then the search.
    server.reply({200, usersReply(named(QStringLiteral("old"), 48), 100, 3)});
    server.reply({200, usersReply(named(QStringLiteral("late"), 48), 100, 3), "application/json", 700});
    server.reply({200, usersReply({member(QStringLiteral("match"))}, 1, 1)});
    // Pushed by hand, because open() would wait until page 2 had arrived, and the search has to
    // start before that.
    auto *page = new MembersListPage(false, false, false);
    navigator.push(page);
    // Page 1 is short of 50 members: page 2 follows at once, and is slow.
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(page->list()->isLoadingMore());
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("match"));
    page->search()->apply();
    ASSERT_TRUE(server.waitForRequests(3));
    ASSERT_EQ(queryOf(server.requests().at(2)).at(QStringLiteral("search")), QStringLiteral("match"));
    ASSERT_TRUE(waitUntil([&] { return server.mostWaiting() >= 1 && !page->list()->isLoading(); }));
    // The slow page arrives after the search's reply; the client cannot tell
    // when, so the test gives it time and checks that nothing changed.
    nothingHappensFor(1000);
    // Had the late page been accepted, 48 "late" members would follow the match, the total would
    // be 100 again and more pages would be on offer.
    EXPECT_EQ(namesOf(page), QStringList{QStringLiteral("match")});
    EXPECT_EQ(page->cards().size(), 1u);
    EXPECT_EQ(page->list()->total(), 1);
    EXPECT_FALSE(page->list()->hasMore());
    EXPECT_EQ(page->title(), QStringLiteral("Members (1)"));
    // The dropped page must not set off a load of page 3 either.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(MembersPageTest, AnUnusableFirstPageShowsAnEmptyListWithTotalZero)
{
    // Two replies that parse as JSON but have a pagination of the wrong kind, and one server
    // error. The first two do carry a member, so an empty list shows that the whole page is
    // refused, not just its numbers.
    const QByteArray replies[] = {
        usersReply({member(QStringLiteral("bea"))}, "1", 1), // total as text
        usersReply({member(QStringLiteral("bea"))}, 1, 1.5),
        "{\"code\":\"boom\"}",
    };
    for (const QByteArray &reply : replies) {
        server.setDefaultReply({reply == replies[2] ? 500 : 200, reply});
        MembersListPage *page = open(false, false, false);
        EXPECT_TRUE(namesOf(page).isEmpty());
        EXPECT_EQ(page->list()->total(), 0);
        EXPECT_FALSE(page->list()->hasMore());
        EXPECT_FALSE(page->list()->moreSpinner()->isVisible());
        EXPECT_EQ(page->title(), QStringLiteral("Members (0)"));
        popPage();
    }
}

TEST_F(MembersPageTest, AFailedNextPageKeepsTheMembersAndStopsPaging)
{
    // Page 1 announces three pages, and its 48 members are too few to wait for scrolling, so page
    // 2 is asked for right away and meets the error.
    server.reply({200, usersReply(named(QStringLiteral("m"), 48), 100, 3)});
    server.reply({500, "{}"});
    MembersListPage *page = open(false, false, false);
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(waitUntil([&] { return settled(page); }));
    EXPECT_EQ(page->list()->count(), 48);
    EXPECT_FALSE(page->list()->hasMore());
    // Scrolling to the end is how a reader would ask for more; after the failure it must not send
    // a third request.
    page->list()->scrollArea()->verticalScrollBar()->setValue(page->list()->scrollArea()->verticalScrollBar()->maximum());
    nothingHappensFor(100);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(MembersPageTest, TheSortSheetAppliesWithOkOrRestoreAndItsCloseButtonOnlyCloses)
{
    MembersListPage *page = open(false, false, false);
    // setCurrentIndex() called from code does not emit activated(), which Qt keeps for choices
    // made by the user, so the signal is emitted by hand.
    auto choose = [&](DraggableSheet *sheet, const char *key) {
        auto *box = sheet->findChild<QComboBox *>(QStringLiteral("sortBox"));
        const int index = box->findData(QString::fromLatin1(key));
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    };

    DraggableSheet *sheet = page->openSortSheet();
    ASSERT_NE(sheet, nullptr);
    auto *box = sheet->findChild<QComboBox *>(QStringLiteral("sortBox"));
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->currentData().toString(), QStringLiteral("name_asc"));
    std::size_t before = server.requests().size();
    choose(sheet, "age_desc");
    // Closing the sheet keeps the chosen key but loads nothing. The reload below shows that the
    // next load uses it: age_desc goes out as birth_date ascending.
    sheet->dismiss();
    nothingHappensFor(100);
    EXPECT_EQ(server.requests().size(), before) << "closing loads nothing";
    EXPECT_EQ(page->sortKey(), QStringLiteral("age_desc"));
    runTask(page->reload());
    EXPECT_EQ(queryOf(server.last()).at(QStringLiteral("orderby")), QStringLiteral("birth_date"));
    EXPECT_EQ(queryOf(server.last()).at(QStringLiteral("order")), QStringLiteral("asc"));

    sheet = page->openSortSheet();
    choose(sheet, "registered_desc");
    before = server.requests().size();
    sheet->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    ASSERT_TRUE(server.waitForRequests(before + 1));
    EXPECT_EQ(queryOf(server.last()).at(QStringLiteral("orderby")), QStringLiteral("registered_date"));
    // The load must be over before the next sheet opens, so that the following count starts from a
    // page at rest.
    waitIdle(page);

    // Restore goes back to name_asc and loads at once, without a press on OK.
    sheet = page->openSortSheet();
    before = server.requests().size();
    sheet->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
    ASSERT_TRUE(server.waitForRequests(before + 1));
    EXPECT_EQ(page->sortKey(), QStringLiteral("name_asc"));
    EXPECT_EQ(queryOf(server.last()).at(QStringLiteral("orderby")), QStringLiteral("name"));
    waitIdle(page);
}

TEST_F(MembersPageTest, TheSearchFieldReplacesTheTitleUntilClosed)
{
    MembersListPage *page = open(false, false, false);
    TitleSearch *search = page->search();
    // Counts from here: starting, typing and clearing must add nothing, Return adds one request
    // and closing a second.
    const std::size_t before = server.requests().size();
    search->searchButton()->click();
    // While a search is open the page offers the field as its title widget; after closing, the
    // widget is null again and the text title is back.
    EXPECT_EQ(page->titleWidget(), search->field());
    EXPECT_TRUE(search->applyButton()->isVisible());
    EXPECT_FALSE(search->searchButton()->isVisible());
    nothingHappensFor(50);
    EXPECT_EQ(server.requests().size(), before) << "starting a search loads nothing";
    search->field()->setText(QStringLiteral(" bea "));
    search->field()->findChild<QAction *>(QStringLiteral("clearSearch"))->trigger();
    EXPECT_TRUE(search->field()->text().isEmpty());
    nothingHappensFor(50);
    EXPECT_EQ(server.requests().size(), before) << "clearing the field loads nothing";

    search->field()->setText(QStringLiteral(" bea "));
    // Sent straight to the field, so the test does not depend on which widget has the keyboard
    // focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(search->field(), &enter);
    ASSERT_TRUE(server.waitForRequests(before + 1));
    EXPECT_EQ(queryOf(server.last()).at(QStringLiteral("search")), QStringLiteral("bea"));
    EXPECT_EQ(page->titleWidget(), search->field()) << "the field stays open";
    waitIdle(page);

    // Closing loads the whole directory again. The search parameter must be missing from that
    // request, not sent empty.
    search->closeButton()->click();
    ASSERT_TRUE(server.waitForRequests(before + 2));
    EXPECT_EQ(queryOf(server.last()).count(QStringLiteral("search")), 0u);
    EXPECT_EQ(page->titleWidget(), nullptr);
    EXPECT_TRUE(search->searchButton()->isVisible());
    waitIdle(page);
}

TEST_F(MembersPageTest, TheInviteButtonSharesTheModesInvitation)
{
    // Shared ownership lets the test go on reading the recorder after handing it to the share
    // service.
    auto recorder = std::make_shared<RecordingShare>();
    setShareService(recorder);
    AppConfig config = appConfig();
    config.androidStoreUrl = QStringLiteral("https://store.example/android");
    config.iosStoreUrl = QStringLiteral("https://store.example/ios");
    setAppConfig(config);
    const S &s = S::current();
    // The download block ends both invitations. The customers' version puts one more paragraph
    // before it, with the signed-in user's name as the trainer's code.
    const QString download =
        QString::fromUtf8("📲 Download the App:\n\n🤖 Android: https://store.example/android\n\n🍎 iOS: https://store.example/ios");

    for (const bool customers : {true, false}) {
        MembersListPage *page = open(false, false, customers);
        page->inviteButton()->click();
        ASSERT_EQ(recorder->shared.size(), 1u);
        const SharedText &shared = recorder->shared.front();
        EXPECT_EQ(shared.subject, QStringLiteral("coach invites you to join Trevalo"));
        if (customers) {
            EXPECT_EQ(shared.title, s.trainerInvitationTitle());
            EXPECT_EQ(shared.text, s.trainerInvitationMessage(QStringLiteral("coach")) + QStringLiteral("\n\n") +
                                       QStringLiteral("Enter your trainer's code during registration: coach") +
                                       QStringLiteral("\n\n") + download);
        } else {
            EXPECT_EQ(shared.title, s.userInvitationTitle());
            EXPECT_EQ(shared.text, s.userInvitationMessage(QStringLiteral("coach")) + QStringLiteral("\n\n") + download);
        }
        // Emptied so that the next round again finds exactly one entry. The reference taken above
        // is dead from here on.
        recorder->shared.clear();
        popPage();
    }
}

} // namespace

} // namespace test_members_list_page
