// The activity detail sheet against a routed backend: the sign-up controls
// by the deadline, capacity and who looks; the deadline box; the trainer's
// list of sign-ups with its state changes; closing the sheet while a request
// runs; the editor opened from the header.

#include "page/activities/activity_info_dialog.h"

#include "controller/clock.h"
#include "controller/formatting.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "model/json.h"
#include "page/activities/activity_info_parts.h"
#include "page/activities/activity_popup_menu.h"
#include "page/activities/activity_page.h"
#include "styles/app_theme.h"
#include "support/activity_samples.h"
#include "support/painted_reading.h"
#include "ui/frame_fixture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "support/pixel_measures.h"
#include "support/reading_languages.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace test_activity_info_dialog {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const QByteArray kStates = "/wp-json/trevalo/v2/actualizar_estado_inscripciones";
const QByteArray kSignUp = "/wp-json/trevalo/v2/inscribir_usuario";
const QByteArray kNotify = "/wp-json/trevalo/v2/add_notification";

// Reads the text as local time. Text that does not fit the pattern gives an invalid QDateTime.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An activity of "marta" on 15 March 2027 from 10:00 to 11:00.
Actividad activity(qint64 capacity, qint64 advance, std::vector<Inscripcion> signUps = {})
{
    Actividad a;
    a.idActividad = 41;
    a.activo = 1;
    a.authorUsername = QStringLiteral("marta");
    a.nombreActividad = QStringLiteral("Pilates");
    a.descripcion = QStringLiteral("Suelo y respiración");
    a.ubicacion = QStringLiteral("Sala 1");
    a.fecha = QStringLiteral("2027-03-15");
    a.horaInicio = QStringLiteral("10:00");
    a.horaFin = QStringLiteral("11:00");
    a.aforo = capacity;
    a.antelacion = advance;
    // The user names are copied before signUps is moved from; after the move there would be
    // nothing left to read. Both lists then name the same people in the same order.
    for (const Inscripcion &i : signUps)
        a.usuariosInscritos << i.username;
    a.inscripciones = std::move(signUps);
    return a;
}

// "Apuntado" is the plain enrolled state, so a case names a state only when it is paid, cancelled
// or unknown.
Inscripcion signUp(const char *user, const char *state = "Apuntado")
{
    return {QString::fromUtf8(user), QString::fromUtf8(state)};
}

User person(const char *name, bool trainer)
{
    return activityUser(QString::fromUtf8(name), trainer);
}

// ---- The member's controls ------------------------------------------------------

struct ControlsCase {
    // Names the row in failure messages through PrintTo.
    const char *what;
    const char *now;
    // In hours before the start: 2 with a start at 10:00 puts the deadline at 08:00.
    qint64 advance;
    qint64 capacity;
    std::vector<Inscripcion> signUps;
    SignUpControls shown;
    // These two come last with defaults, so only the rows about unreadable dates or times have to
    // give them.
    const char *date = "2027-03-15";
    const char *start = "10:00";
};

// GoogleTest finds this by argument-dependent lookup and prints the row's description instead of
// its raw bytes.
void PrintTo(const ControlsCase &row, std::ostream *os) { *os << row.what; }

class SignUpControlsTable : public ::testing::TestWithParam<ControlsCase> {};

// Calls signUpControls() directly with the time as an argument, so neither a sheet nor the
// replaced wall clock takes part. The person looking is "ana" in each row; a sign-up under another
// name only takes up a place.
TEST_P(SignUpControlsTable, FollowDeadlineEnrolmentAndCapacity)
{
    const ControlsCase &row = GetParam();
    Actividad a = activity(row.capacity, row.advance, row.signUps);
    a.fecha = QString::fromLatin1(row.date);
    a.horaInicio = QString::fromLatin1(row.start);
    EXPECT_EQ(signUpControls(a, QStringLiteral("ana"), at(row.now)), row.shown);
}

using C = SignUpControls;
// The deadline itself already counts as closed: with advance 2, 07:59:59 still offers enrolment
// and 08:00:00 does not. A sign-up takes a place whatever its state, so one cancelled sign-up of
// "bea" fills a capacity of 1. One's own sign-up is looked at before capacity, which is why a full
// activity still lets "ana" leave. The unreadable rows set the clock to 2020, long before the
// activity, so the closed result can come only from the date or time that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Table, SignUpControlsTable,
    ::testing::Values(
        ControlsCase{"advance 2, a second before the deadline", "2027-03-15 07:59:59", 2, 5, {}, C::Enroll},
        ControlsCase{"advance 2, at the deadline", "2027-03-15 08:00:00", 2, 5, {}, C::None},
        ControlsCase{"advance 2, a second after the deadline", "2027-03-15 08:00:01", 2, 5, {}, C::None},
        ControlsCase{"advance 0, a second before the start", "2027-03-15 09:59:59", 0, 5, {}, C::Enroll},
        ControlsCase{"advance 0, at the start", "2027-03-15 10:00:00", 0, 5, {}, C::None},
        ControlsCase{"advance 24, a second before the day before", "2027-03-14 09:59:59", 24, 5, {}, C::Enroll},
        ControlsCase{"advance 24, the day before at the same time", "2027-03-14 10:00:00", 24, 5, {}, C::None},
        ControlsCase{"enrolled, open", "2027-03-10 12:00:00", 24, 5, {signUp("ana")}, C::EnrolledLeave},
        ControlsCase{"enrolled, at the deadline", "2027-03-14 10:00:00", 24, 5, {signUp("ana")}, C::EnrolledOnly},
        ControlsCase{"own cancelled sign-up, open", "2027-03-10 12:00:00", 24, 5, {signUp("ana", "Cancelado")},
                     C::EnrolledLeave},
        ControlsCase{"own cancelled sign-up, closed", "2027-03-16 12:00:00", 24, 5, {signUp("ana", "Cancelado")},
                     C::EnrolledOnly},
        ControlsCase{"another's cancelled sign-up fills the last place", "2027-03-10 12:00:00", 24, 1,
                     {signUp("bea", "Cancelado")}, C::None},
        ControlsCase{"full, open", "2027-03-10 12:00:00", 24, 2, {signUp("bea"), signUp("carla", "Pagado")},
                     C::None},
        ControlsCase{"full but enrolled", "2027-03-10 12:00:00", 24, 2, {signUp("bea"), signUp("ana")},
                     C::EnrolledLeave},
        ControlsCase{"one place left", "2027-03-10 12:00:00", 24, 2, {signUp("bea")}, C::Enroll},
        ControlsCase{"capacity 0", "2027-03-10 12:00:00", 24, 0, {}, C::None},
        ControlsCase{"unreadable date", "2020-01-01 00:00:00", 24, 5, {}, C::None, "15/03/2027"},
        ControlsCase{"empty date", "2020-01-01 00:00:00", 24, 5, {}, C::None, ""},
        ControlsCase{"unreadable date, enrolled", "2020-01-01 00:00:00", 24, 5, {signUp("ana")}, C::EnrolledOnly,
                     "hoy"},
        ControlsCase{"unreadable start time", "2020-01-01 00:00:00", 24, 5, {}, C::None, "2027-03-15", "10h"}));

TEST(SignUpDeadline, IsTheStartMinusTheAdvanceAndNoneWhenUnreadable)
{
    // 24 hours before 15 March 10:00 is the same time on 14 March; an advance of 0 leaves the
    // start itself.
    EXPECT_EQ(signUpDeadline(activity(5, 24)), std::optional(at("2027-03-14 10:00:00")));
    EXPECT_EQ(signUpDeadline(activity(5, 0)), std::optional(at("2027-03-15 10:00:00")));
    Actividad broken = activity(5, 24);
    broken.fecha = QStringLiteral("mañana");
    EXPECT_EQ(signUpDeadline(broken), std::nullopt);
    // Starts again from a readable activity, so the empty start time is the only thing wrong and
    // the date broken above plays no part.
    broken = activity(5, 24);
    broken.horaInicio.clear();
    EXPECT_EQ(signUpDeadline(broken), std::nullopt);
}

// ---- The sheet ------------------------------------------------------------------

class ActivitySheetTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        // The lambda reads the member at each call, so a test can set now after SetUp, as long as
        // it does so before the code under test asks for the time.
        setWallClock([this] { return now; });
        globalToken = QStringLiteral("tok-123");
        // A member who is not the author. Fixtures and tests that need a trainer replace this user
        // before they open the sheet.
        globalCurrentUser = person("ana", false);
        server.route(kNotify, 200, R"({"success":true})");
        nav.resize(480, 800);
        nav.show();
        page = new QWidget;
        nav.push(page);
    }

    void TearDown() override
    {
        if (sheet)
            sheet->dismiss();
        // A dismissed sheet may take a while to go, so the event loop runs until the QPointer
        // clears. An EXPECT rather than an ASSERT lets the clean-up below go on after a timeout.
        EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
        // Empty functions take the place of the lambdas that hold this, so neither is left
        // pointing at a destroyed fixture.
        setWallClock({});
        setSnackSink({});
        FrameTest::TearDown();
    }

    // Opens the sheet above the page and counts its reload callbacks in reloads. Returns the
    // dialog inside the sheet, or null when no sheet was made or it holds no such dialog, so a
    // test can assert on the result directly.
    ActivityInfoDialog *open(const Actividad &a, bool coachView)
    {
        sheet = showActivityDetails(page, a, coachView, [this] { ++reloads; });
        if (!sheet)
            return nullptr;
        return sheet->findChild<ActivityInfoDialog *>();
    }

    // The widget of that name in the dialog's current content.
    template <typename T = QWidget>
    T *shown(const char *name) const
    {
        // Takes the first match, or null when there is none. Tests call this again after a state
        // change instead of keeping old pointers, as the content may have been rebuilt.
        const std::vector<T *> found = allShown<T>(name);
        return found.empty() ? nullptr : found.front();
    }
    template <typename T = QWidget>
    std::vector<T *> allShown(const char *name) const
    {
        return shownInDetails<T>(sheet.data(), name);
    }
    QString textOf(const char *name) const
    {
        auto *label = shown<SchemeText>(name);
        // The marker tells a missing label from one that is there with empty text.
        return label ? label->text() : QStringLiteral("<none>");
    }

    ConfirmDialog *question(const char *name) { return waitForQuestion(nav, name); }
    bool dialogsClosed() { return waitForNoDialog(nav, 20000); }
    // The states the last request to the state route sent, as "user=state".
    QStringList sentStates() const
    {
        QStringList sent;
        // Goes from the newest request back and stops at the first one to the state route, so
        // earlier changes and other routes do not mix in. With no such request the list stays
        // empty, which is how a test shows that nothing was sent.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it) {
            if (!it->target.startsWith(kStates))
                continue;
            const Json body = Json::parse(it->body.toStdString());
            for (const Json &entry : body.at("inscripciones"))
                sent << QString::fromStdString(entry.at("username").get<std::string>() + "=" +
                                               entry.at("estado").get<std::string>());
            break;
        }
        return sent;
    }
    // Writes the states in the same "user=state" form as sentStates(), so what was sent and what
    // the dialog now holds can be compared with the same kind of list.
    static QStringList statesOf(const Actividad &a)
    {
        QStringList states;
        for (const Inscripcion &i : a.inscripciones)
            states << i.username + u'=' + i.estado;
        return states;
    }

    // Before the deadline of 14 March 10:00 that an advance of 24 gives, so sign-up is open unless
    // a test moves the time.
    QDateTime now = at("2027-03-10 12:00:00");
    Navigator nav;
    QWidget *page = nullptr;
    // Becomes null by itself when the sheet is deleted; the tests rely on this to see that it has
    // closed.
    QPointer<DraggableSheet> sheet;
    std::vector<QString> snacks;
    int reloads = 0;
};

// What each user sees of the sign-ups, in and outside coach view.
struct ViewCase {
    const char *what;
    const char *me;
    bool trainer;
    bool coachView;
    bool list;               // the heading and a row per sign-up
    bool changes;            // state drop-downs, delete icons and "Paid"
    std::vector<int> menu;   // the menu's entries; empty for no menu
};

void PrintTo(const ViewCase &row, std::ostream *os) { *os << row.what; }

// Takes only the parameter interface, because the fixture already derives from ::testing::Test and
// TestWithParam would bring in a second copy of that base.
class SheetViews : public ActivitySheetTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(SheetViews, TheListForTrainersInCoachViewItsChangesForTheAuthor)
{
    const ViewCase &row = GetParam();
    // Replaces the "ana" of SetUp before the sheet is built, since the user decides which parts it
    // gets.
    globalCurrentUser = person(row.me, row.trainer);
    // Two sign-ups in different states, so the row counts below are 2 or 0 and the plain state
    // texts can be told apart by order.
    ASSERT_TRUE(open(activity(5, 24, {signUp("bea", "Pagado"), signUp("carla")}), row.coachView));
    EXPECT_EQ(shown("signUpsHeading") != nullptr, row.list);
    EXPECT_EQ(allShown("signUpRow").size(), row.list ? 2u : 0u);
    EXPECT_EQ(allShown("signUpUser").size(), row.list ? 2u : 0u);
    EXPECT_EQ(allShown("signUpState").size(), row.changes ? 2u : 0u);
    EXPECT_EQ(allShown("removeSignUp").size(), row.changes ? 2u : 0u);
    EXPECT_EQ(shown("allPaidButton") != nullptr, row.changes);
    // A trainer who may look but not change gets each state as plain text, in sign-up order: paid
    // for "bea", then enrolled for "carla". In the other views no such text may appear, neither
    // beside the drop-downs nor without a list.
    if (row.list && !row.changes) {
        std::vector<QString> states;
        for (SchemeText *state : allShown<SchemeText>("signUpStateText"))
            states.push_back(state->text());
        EXPECT_EQ(states, std::vector<QString>({S::current().inscriptionPaid(), S::current().inscriptionInscribed()}));
    } else {
        EXPECT_TRUE(allShown("signUpStateText").empty());
    }
    auto *menu = shown<ActivityPopupMenu>("activityMenu");
    // An empty menu in the row means that no menu button exists at all, not a menu without
    // entries.
    ASSERT_EQ(menu != nullptr, !row.menu.empty());
    if (menu) {
        EXPECT_EQ(menu->itemValues(), row.menu);
    }
    // Outside the list, whoever may join does: it is open with room.
    EXPECT_EQ(shown("enrollButton") != nullptr, !row.list);
}

using M = ActivityPopupMenu;
// The list needs both a trainer and coach view: "ana" with the coach flag still gets the member's
// sheet, and so does the author without it. Changing states also needs the author, so "tomas" sees
// the rows but his menu holds only Open.
INSTANTIATE_TEST_SUITE_P(
    Table, SheetViews,
    ::testing::Values(ViewCase{"the author in coach view", "marta", true, true, true, true,
                               {M::Open, M::Copy, M::Remove}},
                      ViewCase{"the author outside coach view", "marta", true, false, false, false, {}},
                      ViewCase{"another trainer in coach view", "tomas", true, true, true, false, {M::Open}},
                      ViewCase{"another trainer outside coach view", "tomas", true, false, false, false, {}},
                      ViewCase{"a member with the coach flag", "ana", false, true, false, false, {}},
                      ViewCase{"a member", "ana", false, false, false, false, {}}));

// The enrolled mark stands out from the header's gradient behind it.
class EnrolledMarkTheme : public ActivitySheetTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        // The sheet goes first, while its own theme is still in force. The dark theme is then put
        // back so that the light run does not carry over into later tests.
        ActivitySheetTest::TearDown();
        applyTheme(darkTheme());
    }
};

TEST_P(EnrolledMarkTheme, TheMarkHasAtLeastThreeToOneAgainstTheHeaderBehindIt)
{
    // Set before opening, so the sheet is built and painted in the theme under test.
    applyTheme(GetParam() ? darkTheme() : lightTheme());
    ASSERT_TRUE(open(activity(5, 24, {signUp("ana")}), false));
    QWidget *header = shown("activityHeader");
    QWidget *mark = shown("enrolledMark");
    ASSERT_TRUE(header && mark);
    // What showing the sheet queued (its layouts among them) runs before the pixels are read.
    QCoreApplication::sendPostedEvents();

    // The card alone, and the card with the mark on it.
    QImage card(header->size(), QImage::Format_RGB32);
    card.fill(Qt::black);
    // Leaving out DrawChildren paints the header's own background without its child widgets, so
    // the mark is missing from this image. The grab below includes the children.
    header->render(&card, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // The same pixel format as the card, so the two compare channel by channel. Reading both at
    // the same x and y needs a device pixel ratio of 1, as grab() scales its pixmap by that ratio.
    const QImage withMark = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Mapped into the header's coordinates, as the mark need not be a direct child of the header.
    const QRect area(mark->mapTo(header, QPoint(0, 0)), mark->size());

    // The mark's colour: its pixel furthest from the card under it.
    QColor ink;
    // Below the smallest possible distance, so the first pixel is always taken and ink is a real
    // colour even when nothing differs.
    int furthest = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = withMark.pixel(x, y);
            const QRgb b = card.pixel(x, y);
            // The sum of the three channel differences, from 0 for equal pixels to 765 for black
            // against white. Smoothed edge pixels are blends with the card and so lie closer to it
            // than the full ink does.
            const int distance = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                 std::abs(qBlue(a) - qBlue(b));
            if (distance > furthest) {
                furthest = distance;
                ink = QColor(a);
            }
        }
    }
    // Zero means that both images agree over the whole area; the contrast below would then be
    // measured on the card's own colour.
    ASSERT_GT(furthest, 0) << "the mark draws nothing";

    // Against every colour of the card behind it.
    double weakest = 21;
    // The search starts from 21, the ratio of black to white and the highest there is, so real
    // pixels can only lower it. The header is a gradient, so the place with the least contrast
    // decides, not the average.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            weakest = std::min(weakest, contrast(ink, QColor(card.pixel(x, y))));
    EXPECT_GE(weakest, 3.0) << "mark " << ink.name().toStdString();
}

// GoogleTest accepts only letters, digits and underscores in these names; false runs as Light and
// true as Dark.
INSTANTIATE_TEST_SUITE_P(Themes, EnrolledMarkTheme, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Dark" : "Light"); });

TEST_F(ActivitySheetTest, ShowsTheActivityAndItsOpenDeadline)
{
    // The viewer's own sign-up is cancelled, yet it counts as enrolled: the mark and the leave
    // button show, and the count is 2/5 with both sign-ups in it.
    Actividad a = activity(5, 24, {signUp("ana", "Cancelado"), signUp("bea")});
    // Only the dot is expected to follow this flag; the deadline and the leave button stay as for
    // an active activity.
    a.activo = 0;
    ActivityInfoDialog *dialog = open(a, false);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(textOf("activityTimes"), isolated(QStringLiteral("10:00 - 11:00")));
    EXPECT_EQ(textOf("activityDate"), isolated(QStringLiteral("15/03/2027")));
    EXPECT_EQ(textOf("activityPlace"), QStringLiteral("Sala 1"));
    EXPECT_EQ(textOf("activityAuthor"), isolated(QStringLiteral("marta")));
    EXPECT_EQ(textOf("activityCount"), isolated(QStringLiteral("2/5")));
    EXPECT_TRUE(shown("trainerPicture"));
    EXPECT_TRUE(shown("enrolledMark"));
    ASSERT_TRUE(shown<activity_sheet::ActiveDot>("activeDot"));
    EXPECT_FALSE(shown<activity_sheet::ActiveDot>("activeDot")->isActive());
    EXPECT_EQ(textOf("deadlineLabel"), S::current().activityFieldDateLimit());
    // The start on 15 March at 10:00 less 24 hours.
    EXPECT_EQ(textOf("deadlineDate"), isolated(QStringLiteral("14/03/2027 10:00")));
    EXPECT_EQ(textOf("enrolledText"), S::current().activityInscribedText());
    EXPECT_TRUE(shown("leaveButton"));
    EXPECT_FALSE(shown("enrollButton"));
    // No request has run yet, so there is no outcome to report.
    EXPECT_FALSE(shown("statusMessage"));
    EXPECT_EQ(sheet->findChild<TitledSheetPanel *>()->titleText()->text(), S::current().activitiesSectionLabelSingular());
}

TEST_F(ActivitySheetTest, AnUnreadableDateReadsAsClosedWithoutADate)
{
    Actividad a = activity(5, 24);
    // Day first, while the dates are read year first, so no deadline can be worked out.
    a.fecha = QStringLiteral("15/03/2027");
    ASSERT_TRUE(open(a, false));
    // Without a deadline the sheet reads as closed, although the clock stands five days before the
    // activity, and the line with the deadline's date is left out.
    EXPECT_EQ(textOf("deadlineLabel"), S::current().activityFieldDateLimitClosed());
    EXPECT_FALSE(shown("deadlineDate"));
    EXPECT_FALSE(shown("enrollButton"));
    // The text that could not be read is still shown as it stands.
    EXPECT_EQ(textOf("activityDate"), isolated(QStringLiteral("15/03/2027")));
}

TEST_F(ActivitySheetTest, ClosedDeadlineLeavesOnlyTheEnrolledText)
{
    // Exactly the deadline, which already counts as closed. It is set before the sheet opens, so
    // the sheet is built with this time.
    now = at("2027-03-14 10:00:00");
    ASSERT_TRUE(open(activity(5, 24, {signUp("ana")}), false));
    EXPECT_EQ(textOf("deadlineLabel"), S::current().activityFieldDateLimitClosed());
    EXPECT_EQ(textOf("deadlineDate"), isolated(QStringLiteral("14/03/2027 10:00")));
    EXPECT_EQ(textOf("enrolledText"), S::current().activityInscribedText());
    EXPECT_FALSE(shown("leaveButton"));
}

// ---- The trainer's list ---------------------------------------------------------

class CoachListTest : public ActivitySheetTest {
protected:
    void SetUp() override
    {
        ActivitySheetTest::SetUp();
        // Must follow the base SetUp, which sets "ana". As the activity's author, "marta" gets the
        // drop-downs and the paid button in coach view.
        globalCurrentUser = person("marta", true);
    }
};

TEST_F(CoachListTest, NoSignUpsShowTheCountWithNeitherPaidNorAllPaid)
{
    ASSERT_TRUE(open(activity(3, 24), true));
    // The count stands isolated inside the heading, so the expected text is put together from the
    // same pieces.
    EXPECT_EQ(textOf("signUpsHeading"),
              S::current().activityFieldUsers() + QStringLiteral(" (") + isolated(QStringLiteral("0/3")) + u')');
    EXPECT_FALSE(shown("allPaidButton"));
    // With no sign-ups, none is unpaid, but that must not read as everybody having paid.
    EXPECT_FALSE(shown("allPaidText"));
    EXPECT_TRUE(allShown("signUpRow").empty());
    // Three places are free, but coach view shows the list in place of the enrol button.
    EXPECT_FALSE(shown("enrollButton"));
}

TEST_F(CoachListTest, AllPaidReplacesThePaidButton)
{
    ASSERT_TRUE(open(activity(3, 24, {signUp("ana", "Pagado"), signUp("bea", "Pagado")}), true));
    // The first number counts sign-ups and the second is the capacity, so 2/3 means one free
    // place, not one person who has not paid.
    EXPECT_EQ(textOf("signUpsHeading"),
              S::current().activityFieldUsers() + QStringLiteral(" (") + isolated(QStringLiteral("2/3")) + u')');
    EXPECT_EQ(textOf("allPaidText"), S::current().inscriptionAllPaidTitle());
    EXPECT_FALSE(shown("allPaidButton"));
}

TEST_F(CoachListTest, RowsShowEachStateAndNoValueForAnUnknownOne)
{
    // "Gratis" is none of the states the drop-down offers; the other two are.
    ASSERT_TRUE(open(activity(5, 24, {signUp("ana", "Pagado"), signUp("bea", "Gratis"), signUp("carla", "Cancelado")}),
                     true));
    const auto choices = allShown<QComboBox>("signUpState");
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0]->currentText(), S::current().inscriptionPaid());
    // The unknown state leaves the box without a selection instead of falling back to the first
    // entry, which would show a state the person does not have.
    EXPECT_EQ(choices[1]->currentIndex(), -1);
    EXPECT_EQ(choices[1]->currentText(), QString());
    EXPECT_EQ(choices[2]->currentText(), S::current().inscriptionCanceled());
    // The boxes offer the three known states.
    EXPECT_EQ(choices[0]->count(), 3);
    // A single paid sign-up is not enough: the button stays while others have not paid.
    EXPECT_TRUE(shown("allPaidButton"));
}

TEST_F(CoachListTest, ChoosingAStateSendsEverySignUpAndShowsTheOutcome)
{
    server.route(kStates, 200, R"({"success":true})");
    ActivityInfoDialog *dialog =
        open(activity(5, 24, {signUp("ana", "Pagado"), signUp("bea"), signUp("carla", "Cancelado")}), true);
    ASSERT_TRUE(dialog);
    const auto before = allShown<QComboBox>("signUpState");
    ASSERT_EQ(before.size(), 3u);
    QComboBox *bea = before[1];
    bea->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it as well.
    Q_EMIT bea->activated(1);
    // The outcome arrives with the reply, so the message appearing is the sign that the request
    // has ended.
    ASSERT_TRUE(waitUntil([&] { return !dialog->statusMessage().isEmpty(); }));
    EXPECT_TRUE(dialogsClosed());
    // The request carries the whole list, not just the changed row: only "bea" is new here, and
    // the other two go along with their old states.
    EXPECT_EQ(sentStates(), QStringList({"ana=Pagado", "bea=Pagado", "carla=Cancelado"}));
    EXPECT_EQ(dialog->statusMessage(), S::current().activityUpdateInscribedSuccess());
    EXPECT_TRUE(dialog->statusIsSuccess());
    EXPECT_EQ(textOf("statusMessage"), S::current().activityUpdateInscribedSuccess());
    EXPECT_EQ(statesOf(dialog->actividad()), QStringList({"ana=Pagado", "bea=Pagado", "carla=Cancelado"}));
    // Looked up again, as the boxes found before the change may no longer be the ones shown.
    const auto after = allShown<QComboBox>("signUpState");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1]->currentText(), S::current().inscriptionPaid());
    // The page below is told once, while the sheet itself stays open.
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(server.count(kNotify), 0);
}

TEST_F(CoachListTest, ARefusedStateChangePutsTheOldStateBack)
{
    server.route(kStates, 403, R"({"message":"no"})");
    ActivityInfoDialog *dialog = open(activity(5, 24, {signUp("ana", "Pagado"), signUp("bea")}), true);
    ASSERT_TRUE(dialog);
    const auto before = allShown<QComboBox>("signUpState");
    ASSERT_EQ(before.size(), 2u);
    QComboBox *ana = before[0];
    // Index 2 is the cancelled state, as the request below confirms with "ana=Cancelado".
    ana->setCurrentIndex(2);
    Q_EMIT ana->activated(2);
    ASSERT_TRUE(waitUntil([&] { return !dialog->statusMessage().isEmpty(); }));
    // The new state did go out, so the old one seen below was put back after the refusal and not
    // kept for want of a request.
    EXPECT_EQ(sentStates(), QStringList({"ana=Cancelado", "bea=Apuntado"}));
    EXPECT_EQ(dialog->statusMessage(), S::current().activityUpdateInscribedError());
    EXPECT_FALSE(dialog->statusIsSuccess());
    EXPECT_EQ(statesOf(dialog->actividad()), QStringList({"ana=Pagado", "bea=Apuntado"}));
    const auto after = allShown<QComboBox>("signUpState");
    ASSERT_EQ(after.size(), 2u);
    // Both the dialog's data and the box must return to the old state, or the trainer would see a
    // change the server refused.
    EXPECT_EQ(after[0]->currentText(), S::current().inscriptionPaid());
    EXPECT_TRUE(dialogsClosed());
}

TEST_F(CoachListTest, MarkingAllPaidAsksFirstAndUndoesEverythingOnFailure)
{
    server.route(kStates, 500, "{}");
    ActivityInfoDialog *dialog = open(activity(5, 24, {signUp("ana", "Cancelado"), signUp("bea")}), true);
    ASSERT_TRUE(dialog);

    // Cancel sends nothing.
    static_cast<QPushButton *>(shown("allPaidButton"))->click();
    // The button only opens a question; the request waits for its answer.
    ConfirmDialog *ask = question("allPaidDialog");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->title(), S::current().inscriptionAllPaidTitle());
    ask->cancelButton()->click();
    EXPECT_TRUE(dialogsClosed());
    // No request to the state route was made, so cancelling leaves the server untouched.
    EXPECT_TRUE(sentStates().isEmpty());

    // After the cancel the same button is still there and asks again.
    static_cast<QPushButton *>(shown("allPaidButton"))->click();
    ask = question("allPaidDialog");
    ASSERT_TRUE(ask);
    ask->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->statusMessage().isEmpty(); }));
    EXPECT_TRUE(dialogsClosed());
    // The cancelled sign-up is marked paid too; nobody is left out.
    EXPECT_EQ(sentStates(), QStringList({"ana=Pagado", "bea=Pagado"}));
    EXPECT_EQ(dialog->statusMessage(), S::current().activityUpdateInscribedError());
    // Each sign-up gets back its own earlier state, so "ana" is cancelled again and "bea"
    // enrolled, not both the same.
    EXPECT_EQ(statesOf(dialog->actividad()), QStringList({"ana=Cancelado", "bea=Apuntado"}));
    EXPECT_TRUE(shown("allPaidButton"));
}

// ---- Closing while a request runs ---------------------------------------------------

TEST_F(ActivitySheetTest, EnrollingWhenTheSheetIsAlreadyGoneEndsQuietly)
{
    server.route(kSignUp, RecordingServer::CannedReply{200, R"({"success":true})", "application/json", 300});
    ASSERT_TRUE(open(activity(5, 24), false));
    static_cast<QPushButton *>(shown("enrollButton"))->click();
    // Waits until the server has the request, so the sheet is destroyed after sending and before
    // the outcome is handled.
    ASSERT_TRUE(server.waitForRequests(1));
    // Gone while the request runs.
    delete sheet.data();
    ASSERT_TRUE(sheet.isNull());
    // The message does not depend on the sheet: the sink belongs to the fixture, so the outcome
    // still reaches the user.
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_EQ(snacks, std::vector<QString>{S::current().activityInscribedSuccess()});
    EXPECT_TRUE(dialogsClosed());
    // The sheet that would have reloaded is gone.
    EXPECT_EQ(reloads, 0);
}

TEST_F(ActivitySheetTest, EnrollingClosesTheSheetAndReloads)
{
    server.route(kSignUp, 200, R"({"success":true})");
    ASSERT_TRUE(open(activity(5, 24), false));
    static_cast<QPushButton *>(shown("enrollButton"))->click();
    // Waits for both effects together, so the test does not depend on whether the sheet goes or
    // the message comes first.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && !snacks.empty(); }));
    EXPECT_EQ(snacks, std::vector<QString>{S::current().activityInscribedSuccess()});
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(dialogsClosed());
    // The sign-up is the first request in this test, so it is read from the front; a later one
    // would not disturb this.
    const Json body = Json::parse(server.requests().front().body.toStdString());
    EXPECT_EQ(body.at("username"), "ana");
}

// ---- The editor above the sheet ------------------------------------------------------

struct EditorCase {
    const char *what;
    // The value the editor's page is popped with; an invalid QVariant stands for leaving without
    // an answer.
    QVariant result;
    // Whether the sheet comes back into view afterwards or is deleted.
    bool sheetStays;
};

void PrintTo(const EditorCase &row, std::ostream *os) { *os << row.what; }

class EditorFromHeader : public ActivitySheetTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorFromHeader, ReloadsWhenItClosesAndClosesTheSheetOnTrue)
{
    const EditorCase &row = GetParam();
    ASSERT_TRUE(open(activity(5, 24), false));
    tap(shown("activityHeader"));
    // The editor is recognised by the type of the navigator's current page, so the test needs no
    // name for it.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ActivityPage *>(nav.currentPage()) != nullptr; }));
    // The sheet is hidden and not destroyed while the editor is on top, so it can return when the
    // editor closes.
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(reloads, 0);
    // Closes the editor and hands its result back to whoever opened it.
    nav.pop(row.result);
    // The reload comes with all three results, since the activity may have changed in the editor
    // however it was left.
    ASSERT_TRUE(waitUntil([&] { return reloads == 1; }));
    // The reload may come before the page and the sheet are back, so their return is waited for
    // separately. Visibility is asked for only where the sheet stays.
    ASSERT_TRUE(waitUntil([&] {
        return nav.currentPage() == page && (!row.sheetStays || (sheet && sheet->isVisible()));
    }));
    EXPECT_EQ(nav.currentPage(), page);
    if (row.sheetStays) {
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
    } else {
        // The sheet may outlast the return to the page for a moment, so its deletion is waited
        // for.
        EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    }
}

// Only true closes the sheet; false and no result are treated alike.
INSTANTIATE_TEST_SUITE_P(Table, EditorFromHeader,
                         ::testing::Values(EditorCase{"left without a result", QVariant(), true},
                                           EditorCase{"left with false", QVariant(false), true},
                                           EditorCase{"left with true", QVariant(true), false}));


// ---- Values in right-to-left text -------------------------------------------------

class SheetValuesOrder : public ActivitySheetTest, public ::testing::WithParamInterface<ReadingLanguage> {
protected:
    void TearDown() override
    {
        ActivitySheetTest::TearDown();
    }

    LanguageInForce inForce_;
};

// The hours, the dates, the counts and the names keep the order they were
// typed in; in Arabic a bare range or date with its time came out turned
// round ("11:00 - 10:00").
TEST_P(SheetValuesOrder, HoursDatesCountsAndNamesReadAsTyped)
{
    // Chosen before the sheet opens, so its texts and layout direction are built for this
    // language.
    inForce_.use(GetParam());
    // Coach view as a trainer brings up the heading with the count and the rows with names, which
    // a member's sheet would not have.
    globalCurrentUser = person("marta", true);
    ASSERT_TRUE(open(activity(5, 24, {signUp("ana 83"), signUp("bea")}), true));
    struct Value {
        const char *widget;
        const char *typed;
    };
    // For the heading only the count inside it is checked, as the words around it change with the
    // language. "signUpUser" finds the first row, which belongs to "ana 83".
    for (const Value &value : {Value{"activityTimes", "10:00 - 11:00"}, Value{"activityDate", "15/03/2027"},
                               Value{"deadlineDate", "14/03/2027 10:00"}, Value{"activityCount", "2/5"},
                               Value{"signUpsHeading", "2/5"}, Value{"activityAuthor", "marta"},
                               Value{"signUpUser", "ana 83"}}) {
        auto *label = shown<SchemeText>(value.widget);
        ASSERT_TRUE(label) << value.widget;
        // Judges the order in which the characters are painted, as the stored text alone would not
        // show a range that is turned round on screen.
        EXPECT_TRUE(paintedReadsAsTyped(label, QString::fromUtf8(value.typed)))
            << value.widget << ": " << label->text().toStdString();
    }
}

// Runs the check once per reading language and names each run after its language field, so a
// failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Languages, SheetValuesOrder,
                         ::testing::ValuesIn(kReadingLanguages),
                         [](const auto &info) { return std::string(info.param.language); });

} // namespace

} // namespace test_activity_info_dialog
