// The stopwatch against the real stand-in backend: finishing the last day
// of the demo customer's plan from the Today page.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/sound_player.h"
#include "crono/crono_test_support.h"
#include "page/crono/crono_engine.h"
#include "page/crono/crono_form.h"
#include "page/crono/crono_page.h"
#include "page/home/today_page.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/outlined_field.h"

#include <QAbstractButton>
#include <QPushButton>

#include <algorithm>

namespace test_crono_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Plays a customer's whole visit on a real Navigator: Today page, stopwatch page, finish dialog
// and back to Today. The fixture signs in and shows the navigator, and routes snack messages into
// a vector that the test searches afterwards. Time in the stopwatch moves by hand, through the
// clock in the seams and explicit engine ticks, while backend replies are awaited with waitUntil.
// The final checks compare what the backend stored with what the Today page makes of it.
class CronoFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        signInAs(QStringLiteral("customer"));
        nav.setRoutes(AppRoutes::routes());
        nav.resize(900, 900);
        nav.show();
    }

    void TearDown() override
    {
        // The exercise list is global and would carry over into the next test. The sink's lambda
        // captures this fixture, so it is replaced before the fixture is destroyed.
        globalListExercises.clear();
        setSnackSink({});
        ServerTest::TearDown();
    }

    // A fatal assertion returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. The enabled check matters because click() on a
    // disabled button silently does nothing.
    static void press(const QWidget *page, const char *name)
    {
        auto *button = page->findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    QString storedDay()
    {
        const User stored = runTask(client().wpGetUser(user(QStringLiteral("customer"))));
        return stored.userCurrentTrainingDay.value_or(QString());
    }

    AppDialog *finishDialog() const
    {
        for (AppDialog *dialog : nav.findChildren<AppDialog *>(QStringLiteral("finishDialog")))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Declared before nav, so it is built first and destroyed last, and the clock outlives the
    // navigator.
    CronoSeams seams;
    Navigator nav;
    std::vector<QString> snacks;
};

} // namespace

TEST_F(CronoFlowTest, FinishingTheLastPlanDayStartsThePlanAgain)
{
    runTask(client().wpGetExercises());
    ASSERT_FALSE(globalListExercises.empty());
    nav.pushNamed(QStringLiteral("/home"));
    auto *today = nav.currentPage()->findChild<TodayPage *>();
    ASSERT_NE(today, nullptr);
    ASSERT_TRUE(waitUntil([today] { return today->dataLoaded() && !today->isNavigating(); }));
    const int days = int(today->currentTraining().trainingDays().size());
    ASSERT_GE(days, 2);
    // Step to the last day and train it.
    for (int step = 0; step < days && today->currentDay() != days; ++step) {
        ASSERT_NO_FATAL_FAILURE(press(today, "todayDayNext"));
        ASSERT_TRUE(waitUntil([today] { return !today->isNavigating(); }));
    }
    ASSERT_EQ(today->currentDay(), days);
    ASSERT_NO_FATAL_FAILURE(press(today, "todayDayMain"));
    CronoPage *crono = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (crono = qobject_cast<CronoPage *>(nav.currentPage())) != nullptr; }));
    EXPECT_TRUE(crono->isPlanDay());
    EXPECT_EQ(crono->dayNumber(), days);
    ASSERT_TRUE(waitUntil([crono] { return !crono->isLoading(); }));

    crono->form()->startButton()->click();
    ASSERT_TRUE(waitUntil([crono] { return crono->isStarted(); }));
    // The warm-up and stretching exercises are in the demo catalogue.
    const auto &run = crono->engine()->runList();
    ASSERT_GE(run.size(), 3u);
    crono->engine()->jumpTo(int(run.size()) - 1);
    EXPECT_EQ(crono->engine()->runningExercise().typeExercise, QStringLiteral("Estiramiento"));
    EXPECT_EQ(crono->engine()->runningExercise().postId, stretchingExerciseId);
    // Each round advances the clock by 1000 before ticking, at most 301000 in all, and stops as
    // soon as the dialog shows.
    for (int i = 0; i < 301 && !finishDialog(); ++i) {
        seams.clock->now += 1000;
        crono->engine()->tick();
    }
    AppDialog *dialog = finishDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(press(dialog, "finishWithSave"));
    // From here crono serves as an address to compare, as the page may already be gone.
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() != crono; }));
    EXPECT_NE(std::find(snacks.begin(), snacks.end(), QStringLiteral("Training completed. Congratulations!")),
              snacks.end());
    // The stored day runs one past the plan: after day 3 of 3 it is "4", which Today then shows as
    // day 1.
    EXPECT_EQ(storedDay(), QString::number(days + 1));
    // The Today page reads the day after the last as the first.
    ASSERT_TRUE(waitUntil([today] { return today->dataLoaded() && today->currentDay() == 1; }));
}

} // namespace test_crono_flow
