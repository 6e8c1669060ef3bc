// The pages of the signed-in program as a screen reader reads them over
// AT-SPI: one program against the stand-in for the whole suite, signed in
// over AT-SPI itself.
#include "atspi/atspi_session.h"
#include "generated/l10n.h"
#include "server/server_fixture.h"
#include "support/wait_until.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace test_atspi_pages {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

struct Session {
    QTemporaryDir data;
    VirtualScreen screen;
    std::unique_ptr<ServerProcess> server;
    ProgramUnderTest program;
    AtspiNode frame;
    QString failure;
    // The sign-in page's fields, read before signing in.
    QStringList unnamedAtSignIn;
    int fieldsAtSignIn = 0;
};

// Owned by the fixture: made in SetUpTestSuite, deleted in TearDownTestSuite and null outside that
// span. The helpers below use it unchecked, so they may only be called from a test of this suite.
Session *session = nullptr;

// Declared ahead because SetUpTestSuite reads the sign-in page with both. The default for `seen`
// stands here alone, as C++ does not let the definition repeat it.
QStringList unnamedFields(const AtspiItem &tree, const QString &page, QSet<QString> *seen = nullptr);
int fieldCount(const AtspiItem &tree);

} // namespace

// Starts the server, the program and the sign-in once for all tests, which then walk the same
// window one after another. A test must therefore leave the menu in view, since openPage looks for
// its entry there. The set-up only notes the first thing that went wrong; SetUp turns that note
// into a failure of each test.
class AtspiPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new Session;
        Session &s = *session;
        // Returns nothing, so `return fail(...)` can both note the reason and leave this void
        // function; the steps after it need the ones before.
        const auto fail = [&](const QString &why) { s.failure = why; };
        if (!s.screen.start(1280, 900))
            return fail(s.screen.error());
        s.server = std::make_unique<ServerProcess>(s.data.filePath(QStringLiteral("data")));
        if (!s.server->start())
            return fail(QStringLiteral("the stand-in did not start: ") + QString::fromUtf8(s.server->output()));
        if (!s.program.start(s.screen, s.server->baseUrl()))
            return fail(s.program.error());
        s.frame = s.program.frame();
        if (s.frame.isNull())
            return fail(s.program.error());
        // Signs in as the demo customer, as a screen reader user would: the
        // fields' texts set, the button pressed.
        const S &texts = S::current();
        AtspiNode user, password, signIn;
        // All three are looked up again at every try, and one try has to find them together. The
        // long limit covers the program's start.
        const bool ready = waitUntil(
            [&] {
                user = findVisible(s.frame, QStringLiteral("text"), texts.textfieldUserOrMailLabel());
                password = findVisible(s.frame, QStringLiteral("text"), texts.textfieldPasswordLabel());
                signIn = findVisible(s.frame, QStringLiteral("push button"), texts.buttonSignIn());
                return !user.isNull() && !password.isNull() && !signIn.isNull();
            },
            60000);
        if (!ready)
            return fail(QStringLiteral("no sign-in form:\n") + describe(s.frame));
        // Read now because the form is gone once signed in; the field walk adds these results to
        // its own. If the tree cannot be read, the list stays empty and the count 0.
        if (const auto form = readTree(s.frame)) {
            s.unnamedAtSignIn = unnamedFields(*form, texts.buttonSignIn());
            s.fieldsAtSignIn = fieldCount(*form);
        }
        if (!user.setText(s.server->setting(QStringLiteral("demo/customer_username"))) ||
            !password.setText(s.server->setting(QStringLiteral("demo/customer_password"))))
            return fail(QStringLiteral("the sign-in fields take no text over AT-SPI"));
        if (!signIn.doAction(QStringLiteral("Press")))
            return fail(QStringLiteral("the sign-in button does not press: ") + signIn.actions().join(u','));
        // The Today entry of the menu is the sign of success: it is a push button that shows only
        // once the signed-in window is there.
        const bool signedIn = waitUntil(
            [&] { return !findVisible(s.frame, QStringLiteral("push button"), texts.todayLabel()).isNull(); }, 60000);
        if (!signedIn)
            return fail(QStringLiteral("not signed in:\n") + describe(s.frame));
    }

    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs against
        // a session that was only half set up.
        ASSERT_TRUE(session && session->failure.isEmpty()) << session->failure.toStdString();
    }
};

namespace {

// The window read once it stands still (two readings alike).
std::unique_ptr<AtspiItem> settledTree()
{
    std::unique_ptr<AtspiItem> last;
    QString before;
    // At least two readings are needed, as `before` starts empty and the first reading with any
    // content differs from it. The result of the wait is not looked at: a window that keeps
    // changing until the time runs out still yields its last reading.
    waitUntil([&] {
        last = readTree(session->frame);
        const QString now = last->lines();
        const bool still = now == before;
        before = now;
        return still;
    });
    return last;
}

// Opens a page from the menu and reads it once it stands still; null when
// the menu has no such entry.
std::unique_ptr<AtspiItem> openPage(const QString &entry)
{
    AtspiNode button = findVisible(session->frame, QStringLiteral("push button"), entry);
    // Taken before the press, so that the wait below compares with the old page and not with one
    // already changing.
    const QString before = readTree(session->frame)->lines();
    if (button.isNull() || !button.doAction(QStringLiteral("Press")))
        return nullptr;
    // The press lands after the button's short animation; a page already
    // shown does not change, hence the bound.
    waitUntil([&] { return readTree(session->frame)->lines() != before; }, 3000);
    return settledTree();
}

// Does the first action of the focusable thing with this name, as a screen
// reader user activates it; false when there is none.
bool activate(const QString &name)
{
    // The role is left open, unlike in the lookups of push buttons, so this also reaches entries
    // of other kinds. Asking for Focusable passes over plain labels of the same name; among
    // several matches the first wins.
    const QList<AtspiVisit> found = findVisible(session->frame, [&](const AtspiVisit &visit) {
        return visit.name == name && visit.node.has(AtspiState::Focusable);
    });
    if (found.isEmpty())
        return false;
    AtspiNode node = found.first().node;
    // The action's name depends on the kind of thing (Press for push buttons, Toggle for radio
    // buttons in this suite), so the first one offered is taken instead of a fixed name.
    const QStringList actions = node.actions();
    return !actions.isEmpty() && node.doAction(actions.first());
}

// A name as a screen reader speaks it: without the direction marks that
// isolate values.
QString spoken(QString name)
{
    // These are the Unicode isolates, U+2066 to U+2069. A name made of nothing but such marks and
    // spaces comes out empty, and so counts as no name in the checks below.
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        name.remove(QChar(mark));
    return name.simplified();
}

// Typed roles count only when editable, because text that can only be read may carry the role
// "text" too. Sliders, combo boxes and spin buttons count without that condition.
bool isField(const AtspiItem &item)
{
    static const QStringList typed = {QStringLiteral("text"), QStringLiteral("password text"), QStringLiteral("entry")};
    static const QStringList chosen = {QStringLiteral("slider"), QStringLiteral("combo box"),
                                       QStringLiteral("spin button")};
    return (typed.contains(item.role) && item.editable) || chosen.contains(item.role);
}

// The fields without a name, by role and path, with the last named thing
// read before each (what a screen reader user hears just before it); each
// once, when `seen` keeps those reported before.
QStringList unnamedFields(const AtspiItem &tree, const QString &page, QSet<QString> *seen)
{
    QStringList found;
    QString lastNamed;
    // The hint in `lastNamed` depends on the order in which the tree is visited: it holds the
    // nearest named item visited before the field.
    tree.forEach([&](const AtspiItem &item) {
        if (isField(item) && spoken(item.name).isEmpty()) {
            const QRect place = item.node.extents();
            const QString field = QStringLiteral("%1 after '%2' at %3,%4 (%5)")
                                      .arg(item.role, lastNamed)
                                      .arg(place.x())
                                      .arg(place.y())
                                      .arg(item.where);
            // A sheet over a page shows the page's fields again.
            const QString key = page.section(QStringLiteral(" > "), 0, 0) + field;
            // The key uses the page's name up to the first " > ", so a field reported for "Foods"
            // is not reported again for "Foods > Filter" if its role, hint, place and path are the
            // same. Without `seen` nothing is held back.
            if (!seen || !seen->contains(key))
                found << page + QStringLiteral(": ") + field;
            if (seen)
                seen->insert(key);
        }
        // Done after the check, and only for items with a name, so an unnamed field keeps the hint
        // of the last named item before it.
        if (!spoken(item.name).isEmpty())
            lastNamed = spoken(item.name);
    });
    return found;
}

int fieldCount(const AtspiItem &tree)
{
    int count = 0;
    // The bool adds 1 for a field and 0 for anything else.
    tree.forEach([&](const AtspiItem &item) { count += isField(item); });
    return count;
}

} // namespace

// Finds the headings of the two cards, climbs from each to the whole card, then looks at the
// images inside. Problems are gathered, so one run names all the images at fault along with the
// page as read.
TEST_F(AtspiPages, TodayTitleIsANamedLabelAndItsPicturesAreNamedImages)
{
    const S &s = S::current();
    std::unique_ptr<AtspiItem> page;
    const AtspiItem *training = nullptr;
    const AtspiItem *diet = nullptr;
    ASSERT_TRUE(openPage(s.todayLabel())) << describe(session->frame).toStdString();
    // The demo customer has a training and a diet for today.
    ASSERT_TRUE(waitUntil([&] {
        // `training` and `diet` point into the tree that `page` owns. Each new reading frees the
        // old tree, so both are looked up again at once, and `page` has to live as long as they
        // are used.
        page = readTree(session->frame);
        training = page->find([&](const AtspiItem &item) { return item.name == s.homePageCurrentTrainingLabel(); });
        diet = page->find([&](const AtspiItem &item) { return item.name == s.homePageCurrentDietLabel(); });
        return training && diet;
    })) << page->lines().toStdString();

    // The role is part of the test because the menu's button carries the same name; without it
    // that button would pass for the title.
    const bool titled = page->contains([&](const AtspiItem &item) {
        return item.roleId == AtspiRole::Label && item.name == s.todayLabel();
    });
    EXPECT_TRUE(titled) << "no label named '" << s.todayLabel().toStdString() << "' on the Today page";

    // Each card: the part of the page that holds its heading and not the other's.
    const auto cardOf = [](const AtspiItem *heading, const AtspiItem *other) {
        // Climbs while the parent does not hold the other heading, and so stops just below the
        // first ancestor the two share. If a row holds cards A and B, the climb from A's heading
        // ends at A, since the row already contains B's heading. Items are compared by address, so
        // both must come from the same tree.
        const AtspiItem *card = heading;
        while (card->parent && !card->parent->contains([&](const AtspiItem &item) { return &item == other; }))
            card = card->parent;
        return card;
    };
    QStringList problems;
    for (const auto &[heading, other] : {std::pair{training, diet}, std::pair{diet, training}}) {
        const AtspiItem *card = cardOf(heading, other);
        int images = 0;
        card->forEach([&](const AtspiItem &item) {
            if (item.roleId != AtspiRole::Image)
                return;
            ++images;
            if (spoken(item.name).isEmpty()) {
                const QRect place = item.node.extents();
                problems << QStringLiteral("unnamed image at %1,%2 (%3)").arg(place.x()).arg(place.y()).arg(item.where);
            }
        });
        // Without this a card with no image at all would pass, as the loop above would find
        // nothing to complain about.
        if (images == 0)
            problems << QStringLiteral("no image in the card '%1'").arg(heading->name);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString() << "\nThe page reads:\n"
                                    << page->lines().toStdString();
}

TEST_F(AtspiPages, WeekStripDaysAreFocusableAndNamedByDayAndDate)
{
    const S &s = S::current();
    const QLocale english(QLocale::English);
    const QDate today = QDate::currentDate();
    // A focusable node for the day: its name says the weekday and the day of the month.
    const auto names = [&](const AtspiItem &item, QDate day) {
        // Weekdays are compared in English, in full or shortened, so the program has to show its
        // texts in English here.
        const QString name = spoken(item.name);
        const bool weekday = name.contains(english.dayName(day.dayOfWeek(), QLocale::LongFormat)) ||
                             name.contains(english.dayName(day.dayOfWeek(), QLocale::ShortFormat));
        // The number must stand alone, with an optional leading zero. For the 1st, "Mon 1" and
        // "Mon 01" match, while "Mon 11" and "Mon 10" do not, because a digit touches the 1.
        const QRegularExpression number(QStringLiteral("(^|\\D)0?%1(\\D|$)").arg(day.day()));
        return item.focusable && weekday && name.contains(number);
    };
    ASSERT_TRUE(openPage(s.activitiesSectionLabelPlural())) << describe(session->frame).toStdString();
    std::unique_ptr<AtspiItem> page;
    QStringList missing;
    const bool found = waitUntil([&] {
        page = readTree(session->frame);
        // The strip shows the week that holds today: seven days in a row.
        for (int first = -6; first <= 0; ++first) {
            QStringList absent;
            // `first` is the offset of the week's first day from today: -6 makes today the last of
            // the seven, 0 the first. Trying all seven offsets finds the week whichever weekday it
            // begins with.
            for (int i = 0; i < 7; ++i) {
                const QDate day = today.addDays(first + i);
                if (!page->contains([&](const AtspiItem &item) { return names(item, day); }))
                    absent << english.toString(day, QStringLiteral("dddd d"));
            }
            if (absent.isEmpty())
                return true;
            // Keeps the week that came closest, for the message. The first offset always
            // overwrites, so the list describes the latest reading and not an earlier, emptier
            // one.
            if (first == -6 || absent.size() < missing.size())
                missing = absent;
        }
        return false;
    });
    QStringList focusable;
    page->forEach([&](const AtspiItem &item) {
        if (item.focusable)
            focusable << QStringLiteral("%1 '%2'").arg(item.role, spoken(item.name));
    });
    EXPECT_TRUE(found) << "no focusable day named for " << missing.join(QStringLiteral(", ")).toStdString()
                       << "\nFocusable on the page: " << focusable.join(QStringLiteral("; ")).toStdString();
}

// Walks the menu's pages, the calculators, the filter sheets and the settings, reading each once
// it stands still. A place that cannot be opened is noted in `unreached` and the walk goes on, so
// a single run lists both the missing pages and the unnamed fields.
TEST_F(AtspiPages, EveryFieldOnThePagesReachedHasAName)
{
    const S &s = S::current();
    QStringList unnamed = session->unnamedAtSignIn;
    int fields = session->fieldsAtSignIn;
    // Fields met per page, to show how far the walk went.
    QStringList walked = {QStringLiteral("%1 %2").arg(s.buttonSignIn()).arg(session->fieldsAtSignIn)};
    QStringList unreached;
    QSet<QString> reported;
    // `reported` is shared by all readings, so a field still in view under a sheet is listed once.
    // The counts have no such memory and cover each reading in full.
    const auto read = [&](const AtspiItem &page, const QString &name) {
        unnamed << unnamedFields(page, name, &reported);
        fields += fieldCount(page);
        walked << QStringLiteral("%1 %2").arg(name).arg(fieldCount(page));
    };
    // The tools page has to stay last: the calculators are read next from the page that this loop
    // leaves open.
    for (const QString &entry :
         {s.todayLabel(), s.activitiesSectionLabelPlural(), s.trainingsSectionLabel(), s.dietSectionLabelPlural(),
          s.checksSectionLabel(), s.exercisesSectionLabel(), s.foodsSectionLabel(), s.menuBarSectionSocial(),
          s.membersSectionLabel(), s.utilsPageTools()}) {
        const std::unique_ptr<AtspiItem> page = openPage(entry);
        if (page)
            read(*page, entry);
        else
            unreached << entry;
    }
    // Each calculator of the tools page (its tabs are radio buttons) has
    // fields of its own.
    QStringList calculators;
    waitUntil([&] {
        // Each try starts from an empty list; otherwise names from an earlier try would stand in
        // it twice.
        calculators.clear();
        readTree(session->frame)->forEach([&](const AtspiItem &item) {
            if (item.role == QStringLiteral("radio button") && !item.name.isEmpty())
                calculators << item.name;
        });
        return !calculators.isEmpty();
    });
    // With no calculators the loop below would do nothing and pass unnoticed, so their absence is
    // noted here.
    if (calculators.isEmpty())
        unreached << QStringLiteral("the calculators of ") + s.utilsPageTools();
    for (const QString &calculator : calculators) {
        AtspiNode tab = findVisible(session->frame, QStringLiteral("radio button"), calculator);
        const QString before = readTree(session->frame)->lines();
        // Radio buttons toggle.
        if (tab.isNull() || !tab.doAction(QStringLiteral("Toggle")) ||
            !waitUntil([&] { return tab.has(AtspiState::Checked); })) {
            unreached << calculator;
            continue;
        }
        // A calculator that was already chosen changes nothing when toggled, so this wait is short
        // and running out of time is no failure.
        waitUntil([&] { return readTree(session->frame)->lines() != before; }, 3000);
        read(*settledTree(), calculator);
    }
    // The filter sheets of the exercises and the activities.
    for (const QString &entry : {s.exercisesSectionLabel(), s.activitiesSectionLabelPlural()}) {
        const QString sheet = entry + QStringLiteral(" > ") + s.buttonFilter();
        // Finds everything in view with this name, whatever its role. The filter button and the
        // title of its sheet share a name, so the number of matches tells whether the sheet is
        // open.
        const auto named = [&](const QString &name) {
            return findVisible(session->frame, [&](const AtspiVisit &visit) { return visit.name == name; });
        };
        if (!openPage(entry)) {
            unreached << entry;
            continue;
        }
        const int filters = int(named(s.buttonFilter()).size());
        // Compared with the count before, not with a fixed number: if the page alone shows 1
        // match, the sheet's title makes it 2, and the wait after closing expects 1 again.
        if (!activate(s.buttonFilter()) ||
            !waitUntil([&] { return named(s.buttonFilter()).size() > filters; })) {
            unreached << sheet;
            continue;
        }
        read(*settledTree(), sheet);
        // Closed by its own Close button, the first after its title.
        AtspiNode close;
        bool inSheet = false;
        walkVisible(session->frame, [&](const AtspiVisit &visit) {
            // Turns true at the sheet's title, the first thing named Filter that is not a push
            // button, and stays true. A Close button met before the title is thus passed over, and
            // the first one after it is taken.
            inSheet = inSheet || (visit.name == s.buttonFilter() && visit.role != QStringLiteral("push button"));
            if (inSheet && visit.name == s.buttonClose())
                close = visit.node;
            return close.isNull();
        });
        if (close.isNull() || !close.doAction(QStringLiteral("Press")) ||
            !waitUntil([&] { return named(s.buttonFilter()).size() == filters; }))
            unreached << QStringLiteral("the way back from ") + sheet;
    }
    // The settings pages, from the side panel under the user's button.
    const QString userButton = session->server->setting(QStringLiteral("demo/customer_username"));
    for (const QString &entry : {s.guidedConfigurationInformationSettingsApp(), s.userSectionAccount(),
                                 s.guidedConfigurationInformationGoals()}) {
        const QString before = readTree(session->frame)->lines();
        // The panel needs time to open, so activating the entry is itself what is tried again. It
        // returns true on the first success, which ends the wait, so the entry is activated once.
        if (!activate(userButton) || !waitUntil([&] { return activate(entry); })) {
            unreached << entry;
            continue;
        }
        waitUntil([&] { return readTree(session->frame)->lines() != before; }, 3000);
        read(*settledTree(), entry);
        if (!activate(s.buttonBack()))
            unreached << QStringLiteral("the way back from ") + entry;
        // The next round starts from the user's button, so the main window should be back first.
        // Nothing is noted here if it is not; the next entry then shows up as not reached.
        waitUntil([&] { return !findVisible(session->frame, QStringLiteral("push button"), s.todayLabel()).isNull(); });
    }
    EXPECT_TRUE(unreached.isEmpty()) << "not reached: " << unreached.join(QStringLiteral(", ")).toStdString();
    // Guards against an empty success: with no fields met, the list of unnamed ones would be empty
    // as well.
    EXPECT_GT(fields, 0) << "the walk met no field at all";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " of " << fields << " fields have no name:\n"
                                   << unnamed.join(u'\n').toStdString()
                                   << "\nFields per page: " << walked.join(QStringLiteral(", ")).toStdString();
}

// A dialog opened over the signed-in window (the question before marking
// every notification read) reports where it is drawn, and so do its buttons.
TEST_F(AtspiPages, ADialogOverTheSignedInWindowReportsWhereItIsDrawn)
{
    const S &s = S::current();
    AtspiNode notifications = findVisible(session->frame, QStringLiteral("push button"), s.notificationsLabel());
    ASSERT_TRUE(!notifications.isNull() && notifications.doAction(QStringLiteral("Press")))
        << describe(session->frame).toStdString();
    AtspiNode markAll;
    ASSERT_TRUE(waitUntil([&] {
        markAll = findVisible(session->frame, QStringLiteral("push button"), s.buttonMarkAllRead());
        return !markAll.isNull();
    })) << describe(session->frame).toStdString();
    ASSERT_TRUE(markAll.doAction(QStringLiteral("Press")));

    const AtspiNode app = session->program.application();
    AtspiNode dialog, cancel, confirm;
    ASSERT_TRUE(waitUntil([&] {
        // The dialog is looked for among the children of the application, not inside the main
        // frame, as it is a window of its own.
        for (const AtspiNode &child : app.children()) {
            if (child.roleName() == QStringLiteral("dialog") && child.name() == s.dialogWarningTitle())
                dialog = child;
        }
        if (dialog.isNull())
            return false;
        // Found within the dialog, so that buttons of the same name in the window behind are not
        // taken. Both have to be there before anything is measured.
        cancel = findVisible(dialog, QStringLiteral("push button"), s.buttonCancel());
        confirm = findVisible(dialog, QStringLiteral("push button"), s.buttonConfirm());
        return !cancel.isNull() && !confirm.isNull();
    })) << describe(app).toStdString();

    // From here on the checks do not end the test, so a dialog in the wrong place is still closed
    // below and does not stay open over the window for later tests.
    EXPECT_TRUE(dialog.has(AtspiState::Modal));
    const QRect dialogPlace = dialog.extents();
    const int slack = 3;
    QString mismatch;
    // Waits until it is drawn there; only a wrong place runs out the time.
    waitUntil([&] {
        const QImage shot = session->screen.grab();
        if (shot.isNull())
            return false;
        // The colour is taken from the screen itself, 6 pixels inside the reported left edge at
        // half height, and anew from each picture. The bounds keep the point inside the picture
        // even when the reported place is not; edgesMismatch then reports that place as off the
        // screen.
        const QRgb surface = shot.pixel(qBound(0, dialogPlace.left() + 2 * slack, shot.width() - 1),
                                        qBound(0, dialogPlace.center().y(), shot.height() - 1));
        mismatch = edgesMismatch(shot, dialogPlace, surface, slack);
        return mismatch.isEmpty();
    });
    EXPECT_EQ(mismatch, QString());
    const QRect cancelPlace = cancel.extents();
    const QRect confirmPlace = confirm.extents();
    EXPECT_TRUE(dialogPlace.contains(cancelPlace) && dialogPlace.contains(confirmPlace))
        << rectText(cancelPlace).toStdString() << " and " << rectText(confirmPlace).toStdString() << " not within "
        << rectText(dialogPlace).toStdString();
    EXPECT_FALSE(cancelPlace.intersects(confirmPlace));
    // Window coordinates count from the dialog's own corner. With the dialog at 400,300, a button
    // at 620,480 on the screen must report 220,180 with its size unchanged.
    EXPECT_EQ(rectText(confirm.extents(AtspiCoordinates::Window)),
              rectText(confirmPlace.translated(-dialogPlace.topLeft())));

    // Leaves the window as it was for the next check.
    EXPECT_TRUE(cancel.doAction(QStringLiteral("Press")));
    // Waits until no dialog at all is left, whatever its name, before Back is pressed in the
    // window behind.
    EXPECT_TRUE(waitUntil([&] {
        for (const AtspiNode &child : app.children()) {
            if (child.roleName() == QStringLiteral("dialog"))
                return false;
        }
        return true;
    }));
    AtspiNode back = findVisible(session->frame, QStringLiteral("push button"), s.buttonBack());
    EXPECT_TRUE(!back.isNull() && back.doAction(QStringLiteral("Press"))) << describe(session->frame).toStdString();
    // The Today entry in view again means the menu is back, which is where the other tests start
    // from.
    EXPECT_TRUE(waitUntil([&] {
        return !findVisible(session->frame, QStringLiteral("push button"), s.todayLabel()).isNull();
    })) << describe(session->frame).toStdString();
}

} // namespace test_atspi_pages
