// The set-up assistant against the stand-in backend, signed in as the demo
// customer with an incomplete profile: the shell opens it, it walks its pages
// and finishes, a switch to Imperial keeps the stored metric values, and a
// new address from a session signed in long ago is saved once the password
// is given again.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "page/login/confirm_identity.h"
#include "page/users/assistant_configuration.h"
#include "routes/app_routes.h"
#include "server/aged_token.h"
#include "server/settings_flow_fixture.h"
#include "support/real_dialogs.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/unit_field.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace test_assistant_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Drives the set-up assistant through a navigator that holds the program's real routes. Each test
// signs in with signInIncomplete, so that sex and goal are missing, then calls openFromShell,
// which pushes the menu and waits for the assistant to appear over it. From there the test works
// the page's controls and compares what stored() reads back. The page is held in a QPointer
// because finishing destroys it: a null pointer is the sign that the assistant has closed.
class AssistantFlowTest : public SettingsFlowFixture {
protected:
    void SetUp() override
    {
        SettingsFlowFixture::SetUp();
        // A fatal failure in the base set-up only returns from that call, so it has to be asked
        // for here before the navigator is used.
        if (HasFatalFailure())
            return;
        navigator.setRoutes(AppRoutes::routes());
    }

    void TearDown() override
    {
        for (AppDialog *open : navigator.findChildren<AppDialog *>())
            open->done(0);
        closePages();
        globalListExercises.clear();
        globalListFoods.clear();
        ServerTest::TearDown();
    }

    // The customer, metric, 180 cm and 80 kg, without sex and goal.
    void signInIncomplete()
    {
        signInAs(QStringLiteral("customer"));
        // Sex and goal are sent as empty text, which getMissingFields counts as missing. Height
        // and weight get fixed metric values, from which the tests work out the numbers they
        // expect.
        ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({{QStringLiteral("user_unit_system"), QStringLiteral("Metrico")},
                                                                    {QStringLiteral("user_height"), QStringLiteral("180")},
                                                                    {QStringLiteral("user_weight"), QStringLiteral("80")},
                                                                    {QStringLiteral("user_sex"), QString()},
                                                                    {QStringLiteral("user_goals"), QString()}})));
        ASSERT_FALSE(getMissingFields().isEmpty());
    }

    // Hidden dialogs of the same name are passed over, and null means that none is showing, so the
    // same call serves to wait for a dialog and to prove one absent.
    AppDialog *dialog(const char *name) const
    {
        for (AppDialog *d : navigator.findChildren<AppDialog *>(QLatin1String(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // The shell, and the assistant it opens with its welcome closed.
    AssistantConfiguration *openFromShell()
    {
        navigator.resize(900, 800);
        navigator.show();
        navigator.pushNamed(QStringLiteral("/menu"));
        AssistantConfiguration *page = nullptr;
        // The cast gives null while another page is on top. ASSERT cannot be used in a function
        // that returns a value, so callers must check the pointer, which is null if the assistant
        // never came.
        EXPECT_TRUE(waitUntil([&] {
            return (page = qobject_cast<AssistantConfiguration *>(navigator.currentPage())) != nullptr;
        }));
        EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/assistant"));
        AppDialog *welcome = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (welcome = dialog("assistantWelcomeDialog")) != nullptr; }));
        if (welcome) {
            // The click leads to the dialog's destruction, after which the plain pointer may not
            // be used; the QPointer turns null by itself.
            const QPointer<AppDialog> closing = welcome;
            welcome->findChild<QPushButton *>(QStringLiteral("assistantWelcomeOk"))->click();
            // Answered, the welcome goes.
            EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
        }
        return page;
    }
};

} // namespace

TEST_F(AssistantFlowTest, OpensOverTheShellWalksItsPagesAndFinishes)
{
    signInIncomplete();
    QPointer<AssistantConfiguration> page = openFromShell();
    ASSERT_TRUE(page);
    // The stored 180 is shown with two decimals, yet 180 without them is what must be stored again
    // at the end.
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("180.00"));
    page->rightButton()->click();
    ASSERT_EQ(page->currentPage(), 1);
    page->sexGroup()->buttons().at(0)->click();
    page->rightButton()->click();
    ASSERT_EQ(page->currentPage(), 2);
    page->goalGroup()->buttons().at(1)->click();
    page->rightButton()->click();
    ASSERT_EQ(page->currentPage(), 3);
    // On the last page, number 3, the same button saves and finishes instead of going on.
    page->rightButton()->click();

    ASSERT_TRUE(waitUntil([&] { return !page; })) << "a complete profile closes the assistant at once";
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/menu"));
    EXPECT_EQ(dialog("assistantIncompleteDialog"), nullptr);
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));
    const Json after = stored();
    EXPECT_EQ(after.value("user_sex", ""), "Hombre");
    EXPECT_EQ(after.value("user_goals", ""), "Tonificación");
    EXPECT_EQ(after.value("user_email", ""), "cliente@example.org");
    EXPECT_EQ(after.value("user_height", ""), "180");
    EXPECT_TRUE(getMissingFields().isEmpty());
}

TEST_F(AssistantFlowTest, MetricUserSwitchingToImperialKeepsTheStoredMetricValues)
{
    signInIncomplete();
    QPointer<AssistantConfiguration> page = openFromShell();
    ASSERT_TRUE(page);
    page->unitGroup()->buttons().at(1)->click();
    // 180 cm / 2.54 is 70.87 inches and 80 kg / 0.45359237 is 176.37 pounds. Only the display is
    // converted.
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("70.87"));
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("176.37"));
    page->stepIcons().at(1)->click();
    page->sexGroup()->buttons().at(1)->click();
    page->stepIcons().at(2)->click();
    page->goalGroup()->buttons().at(0)->click();
    page->stepIcons().at(3)->click();
    page->rightButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page; }));

    const Json after = stored();
    EXPECT_EQ(after.value("user_unit_system", ""), "Imperial");
    // Converting the shown text back would give 70.87 x 2.54 = 180.01, so an unchanged field has
    // to keep the stored value rather than the rounded one.
    EXPECT_EQ(after.value("user_height", ""), "180") << "not 180 inches";
    EXPECT_EQ(after.value("user_weight", ""), "80");
    EXPECT_EQ(globalCurrentUser.userHeight, QStringLiteral("180"));
}

TEST_F(AssistantFlowTest, APictureAndDateChosenInTheRealDialogsAreStored)
{
    signInIncomplete();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString me = savePicture(folder.path(), QStringLiteral("me.png"), QColor(30, 140, 220), {32, 32});
    QPointer<AssistantConfiguration> page = openFromShell();
    ASSERT_TRUE(page);
    page->rightButton()->click();
    ASSERT_EQ(page->currentPage(), 1);
    page->avatarButton()->click();
    openFilesWithKeyboard(waitForFileDialog(), {me});
    ASSERT_TRUE(waitUntil([&] { return page->avatarFile() == me; }));
    tap(page->birthdateField());
    pickDateAndConfirm(waitForAppDialog(*page, "datePickerDialog", 20000), QDate(1991, 2, 3));
    // Day first: 3 February becomes 03-02-1991. Day and month differ, so a swapped order would be
    // noticed.
    ASSERT_TRUE(waitUntil([&] { return page->birthdate() == QStringLiteral("03-02-1991"); }));
    page->sexGroup()->buttons().at(0)->click();
    page->stepIcons().at(2)->click();
    page->goalGroup()->buttons().at(1)->click();
    page->stepIcons().at(3)->click();
    page->rightButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page; }));

    const Json after = stored();
    EXPECT_EQ(after.value("user_birthdate", ""), "03-02-1991");
    const QString address = QString::fromStdString(after.value("user_avatar", ""));
    ASSERT_FALSE(address.isEmpty());
    // QImage compares formats as well as pixels, so the PNG is brought to the RGB32 form first.
    EXPECT_EQ(downloadPicture(address), QImage(me).convertToFormat(QImage::Format_RGB32));
}

TEST_F(AssistantFlowTest, ANewAddressFromAnOldSessionIsSavedOnceThePasswordIsGiven)
{
    signInIncomplete();
    // Has to follow the sign-in, because the aged token is made from the one just received, and
    // precede openFromShell, so that the page works with the old session from the start.
    const QString aged = QString::fromLatin1(agedToken(server_->dataDir(), globalToken.toUtf8(), 3600));
    ASSERT_FALSE(aged.isEmpty());
    globalToken = aged;
    QPointer<AssistantConfiguration> page = openFromShell();
    ASSERT_TRUE(page);
    page->emailField()->setText(QStringLiteral("nueva@example.org"));

    // A QCoro task runs at once up to its first wait. It is kept and not awaited here, because
    // saveUser stops at the password question, which the test itself must answer before the task
    // can end.
    QCoro::Task<bool> saving = page->saveUser();
    QPointer<ConfirmIdentityDialog> question;
    ASSERT_TRUE(waitUntil([&] {
        question = navigator.findChild<ConfirmIdentityDialog *>(QStringLiteral("confirmIdentityDialog"));
        return question && question->isVisible();
    }));
    typeInto(question->passwordField(), password(QStringLiteral("customer")));
    pressKey(question->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(runTask(std::move(saving)));
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));
    EXPECT_EQ(stored().value("user_email", ""), "nueva@example.org");
    EXPECT_FALSE(globalToken.isEmpty());
    EXPECT_NE(globalToken, aged);
}

} // namespace test_assistant_flow
