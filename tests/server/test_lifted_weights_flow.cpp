// The lifted-weights row and its sheets against the stand-in backend, in
// both unit systems: a first lift is a new record, a lift without weight or
// repetitions is saved, entries are deleted, the ranking lists both sexes
// and opens a ranked user's profile.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/exercises/lifted_weights_ranking.h"
#include "page/exercises/lifted_weights_row.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "page/fittools/calculator_kit.h"
#include "page/users/user_profile_page.h"
#include "routes/app_routes.h"
#include "server/settings_flow_fixture.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace test_lifted_weights_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Exercise 13 is seeded with 85 kg x 5 for the trainer (a woman) and
// 100 kg x 3 for the prospect (a man); the customer (a woman) has none.
constexpr int kExercise = 13;

// A lift as the row and the ranking show it: "80.5 kg (x5)" with the weight
// and the repetitions isolated.
QString lift(const char *plain)
{
    const QString text = QString::fromLatin1(plain);
    const qsizetype open = text.indexOf(QStringLiteral(" (x"));
    return isolated(text.left(open)) + QStringLiteral(" (x") + isolated(text.mid(open + 3).chopped(1)) + u')';
}

// A ranked user's line: "2) name" with the place and the name isolated.
QString ranked(int place, const QString &name)
{
    return isolated(QString::number(place)) + QStringLiteral(") ") + isolated(name);
}

struct UnitCase {
    const char *unitSystem;
    const char *typed;     // the first lift as typed
    const char *firstLift; // as the row shows it
    const char *zeroLift;
    const char *trainerRanked;
    const char *prospectRanked;
};

void PrintTo(const UnitCase &c, std::ostream *os)
{
    *os << c.unitSystem;
}

class LiftedWeightsFlow : public SettingsFlowFixture, public ::testing::WithParamInterface<UnitCase> {
protected:
    void SetUp() override
    {
        SettingsFlowFixture::SetUp();
        if (HasFatalFailure())
            return;
        navigator.setRoutes(AppRoutes::routes());
        showNavigator();
    }

    void TearDown() override
    {
        for (AppDialog *open : navigator.findChildren<AppDialog *>())
            open->done(0);
        for (DraggableSheet *sheet : navigator.findChildren<DraggableSheet *>())
            delete sheet;
        SettingsFlowFixture::TearDown();
    }

    AppDialog *dialog(const char *name) const
    {
        for (AppDialog *d : navigator.findChildren<AppDialog *>(QLatin1String(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Types the entry, saves and waits for the banner.
    void save(LiftedWeightsSheet *sheet, const QString &weight, const QString &reps)
    {
        typeInto(sheet->weightField(), weight);
        typeInto(sheet->repsField(), reps);
        tap(sheet->saveButton());
        ASSERT_TRUE(waitUntil([sheet] { return !sheet->isSaving() && !sheet->bannerMessage().isEmpty(); }));
    }
};

TEST_P(LiftedWeightsFlow, LogListDeleteAndRank)
{
    const UnitCase &c = GetParam();
    signInAs(QStringLiteral("customer"));
    globalCurrentUser.userUnitSystem = QString::fromLatin1(c.unitSystem);
    auto *page = new QWidget;
    navigator.push(page);
    auto *row = new LiftedWeightsRow(kExercise, page);
    row->show();
    ASSERT_TRUE(waitUntil([row] { return !row->isLoading(); }));
    EXPECT_TRUE(row->lastWeightText().isEmpty());

    // A first lift is a new record.
    LiftedWeightsSheet *sheet = row->showLiftedWeightsDialog();
    ASSERT_NE(sheet, nullptr);
    save(sheet, QString::fromLatin1(c.typed), QStringLiteral("5"));
    EXPECT_EQ(sheet->bannerMessage(), S::current().textLifterWeightSavedNotVerifiedSnack());
    EXPECT_TRUE(waitUntil([this] { return dialog("newRecordDialog") != nullptr; }));
    dialog("newRecordDialog")->done(0);
    EXPECT_EQ(row->lastWeightText(), lift(c.firstLift));

    // No weight and no repetitions: saved, no record.
    save(sheet, QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_EQ(sheet->bannerMessage(), S::current().textLifterWeightSavedVerifiedSnack());
    ASSERT_EQ(sheet->entries().size(), 2u);
    EXPECT_EQ(row->lastWeightText(), lift(c.zeroLift));
    EXPECT_EQ(sheet->title(), S::current().textSavedLiftedWeight() + " (" + isolated(QStringLiteral("2")) + u')');

    // Deleting the newest brings the first lift back to the row.
    tap(sheet->deleteButton(0));
    ASSERT_TRUE(waitUntil([this] { return dialog("deleteLiftedWeightDialog") != nullptr; }));
    tap(dialog("deleteLiftedWeightDialog")->findChild<QPushButton *>(QStringLiteral("deleteLiftedWeightConfirm")));
    ASSERT_TRUE(waitUntil([sheet] { return sheet->entries().size() == 1; }));
    EXPECT_EQ(sheet->bannerMessage(), S::current().messageRecordDeletedSuccess());
    EXPECT_EQ(row->lastWeightText(), lift(c.firstLift));
    delete navigator.findChild<DraggableSheet *>();

    // The ranking, once the service has verified the customer's lift: the
    // trainer above the customer, the prospect alone.
    const std::vector<QStringList> waiting = unverifiedLifts(QStringLiteral("customer"));
    ASSERT_EQ(waiting.size(), 1u);
    ASSERT_EQ(serverCommand({QStringLiteral("--verify-lift"), waiting[0][0]}), 0);
    LiftedWeightsRankingSheet *ranking = row->showRankingDialog();
    ASSERT_TRUE(waitUntil([ranking] { return ranking->shows() == LiftedWeightsRankingSheet::Shows::Lists; }));
    auto line = [ranking](int tab, int index, const char *part) {
        QWidget *card = ranking->tabs()->widget(tab)->findChild<QWidget *>(QStringLiteral("rankingCard%1").arg(index));
        return card ? static_cast<SchemeText *>(card->findChild<QWidget *>(QLatin1String(part)))->text() : QString();
    };
    EXPECT_EQ(line(0, 0, "rankingName"), ranked(1, user(QStringLiteral("prospect"))));
    EXPECT_EQ(line(0, 0, "rankingWeight"), lift(c.prospectRanked));
    EXPECT_EQ(line(0, 1, "rankingName"), QString());
    EXPECT_EQ(line(1, 0, "rankingName"), ranked(1, user(QStringLiteral("trainer"))));
    EXPECT_EQ(line(1, 0, "rankingWeight"), lift(c.trainerRanked));
    EXPECT_EQ(line(1, 1, "rankingName"), ranked(2, user(QStringLiteral("customer"))));
    EXPECT_EQ(line(1, 1, "rankingWeight"), lift(c.firstLift));

    tap(ranking->tabs()->widget(0)->findChild<QWidget *>(QStringLiteral("rankingCard0")));
    ASSERT_TRUE(waitUntil([this] { return navigator.currentRouteName() == QLatin1String("/profile"); }));
    auto *profile = qobject_cast<UserProfilePage *>(navigator.currentPage());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->username(), user(QStringLiteral("prospect")));
}

INSTANTIATE_TEST_SUITE_P(Units, LiftedWeightsFlow,
                         ::testing::Values(UnitCase{"Metrico", "80,5", "80.5 kg (x5)", "0.0 kg (x0)", "85.0 kg (x5)",
                                                    "100.0 kg (x3)"},
                                           UnitCase{"Imperial", "100", "100.0 lb (x5)", "0.0 lb (x0)", "187.4 lb (x5)",
                                                    "220.5 lb (x3)"}),
                         [](const auto &info) { return std::string(info.param.unitSystem); });

} // namespace

} // namespace test_lifted_weights_flow
