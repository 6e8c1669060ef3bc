// The account and profile settings page against the stand-in backend, signed
// in as the demo customer: only its own keys change, an untouched imperial
// save keeps the stored height and weight, the avatar upload gives a new
// address, and the deletion leaves only the sign-in page and no token.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "page/users/user_settings_account.h"
#include "routes/app_routes.h"
#include "server/settings_flow_fixture.h"
#include "support/real_dialogs.h"
#include "widget/kit/choosers.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/unit_field.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace test_account_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const QStringList kAccountKeys{"user_email", "user_description", "user_birthdate", "user_sex", "user_body",
                               "user_height", "user_weight", "user_visibility_training", "user_visibility_diets",
                               "user_visibility_checks"};

class PickedImage final : public ImageFileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *) override { co_return path; }
    QString path;
};

class AccountFlowTest : public SettingsFlowFixture {
protected:
    AccountFlowTest() : SettingsFlowFixture(false) {}

    void SetUp() override
    {
        SettingsFlowFixture::SetUp();
        if (HasFatalFailure())
            return;
        saved = choosers();
        choosers().imageFile = picker;
        navigator.setRoutes(AppRoutes::routes());
        showNavigator();
    }

    void TearDown() override
    {
        closePages();
        choosers() = saved;
        ServerTest::TearDown();
    }

    UserSettingsAccount *openEditing() { return SettingsFlowFixture::openEditing<UserSettingsAccount>(); }

    std::shared_ptr<PickedImage> picker = std::make_shared<PickedImage>();
    Choosers saved;
};

} // namespace

TEST_F(AccountFlowTest, SavesOnlyItsOwnKeysAndTheReloadedUserShowsThem)
{
    signInAs(QStringLiteral("customer"));
    const Json before = stored();

    UserSettingsAccount *page = openEditing();
    page->emailField()->setText(QStringLiteral("a.b-c@x-y.org"));
    page->descriptionField()->setText(QStringLiteral("Nueva bio"));
    page->heightField()->setText(QStringLiteral("171,5"));
    page->weightField()->setText(QStringLiteral("64"));
    page->sexGroup()->buttons().at(1)->click();
    page->complexionGroup()->buttons().at(2)->click();
    page->visibilityGroup(0)->buttons().at(2)->click();
    page->visibilityGroup(1)->buttons().at(1)->click();
    page->visibilityGroup(2)->buttons().at(0)->click();
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));

    // The new address ended the other sessions, the one stored() used too.
    forgetTokens();
    const Json after = stored();
    EXPECT_EQ(after.value("user_email", ""), "a.b-c@x-y.org");
    EXPECT_EQ(after.value("user_description", ""), "Nueva bio");
    EXPECT_EQ(after.value("user_height", ""), "171.50");
    EXPECT_EQ(after.value("user_weight", ""), "64.00");
    EXPECT_EQ(after.value("user_sex", ""), "Mujer");
    EXPECT_EQ(after.value("user_body", ""), "Endomorfo");
    EXPECT_EQ(after.value("user_visibility_training", ""), "Nadie");
    EXPECT_EQ(after.value("user_visibility_diets", ""), "Entrenador");
    EXPECT_EQ(after.value("user_visibility_checks", ""), "Cualquiera");
    EXPECT_EQ(after.value("user_birthdate", ""), before.value("user_birthdate", ""));
    EXPECT_EQ(without(after, kAccountKeys), without(before, kAccountKeys)) << "nothing else of the record changed";

    EXPECT_EQ(globalCurrentUser.userEmail, QStringLiteral("a.b-c@x-y.org"));
    auto *again = new UserSettingsAccount;
    navigator.push(again);
    EXPECT_EQ(again->emailField()->text(), QStringLiteral("a.b-c@x-y.org"));
    EXPECT_EQ(again->descriptionField()->text(), QStringLiteral("Nueva bio"));
    EXPECT_EQ(again->textComplexion(), QStringLiteral("Endomorfo"));
    EXPECT_EQ(again->textVisibilityDiets(), QStringLiteral("Entrenador"));
}

TEST_F(AccountFlowTest, ImperialUserSavingUntouchedKeepsTheStoredHeightAndWeight)
{
    signInAs(QStringLiteral("customer"));
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({{QStringLiteral("user_unit_system"), QStringLiteral("Imperial")},
                                                                 {QStringLiteral("user_height"), QStringLiteral("180")},
                                                                 {QStringLiteral("user_weight"), QStringLiteral("80")}})));
    const Json before = stored();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UserSettingsAccount *page = openEditing();
        EXPECT_EQ(page->heightField()->text(), QStringLiteral("70.87"));
        EXPECT_EQ(page->heightField()->unitLabel(), QStringLiteral("in"));
        EXPECT_EQ(page->weightField()->text(), QStringLiteral("176.37"));
        EXPECT_EQ(page->weightField()->unitLabel(), QStringLiteral("lb"));
        ASSERT_TRUE(runTask(page->saveChanges()));
        EXPECT_EQ(stored().value("user_height", ""), "180") << "not 180.01";
        EXPECT_EQ(stored().value("user_weight", ""), "80") << "not 80.01";
        const QPointer<UserSettingsAccount> closed = page;
        navigator.pop();
        ASSERT_TRUE(waitUntil([&] { return closed.isNull(); }));
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(AccountFlowTest, AvatarUploadChangesTheAvatarAddress)
{
    signInAs(QStringLiteral("customer"));
    const std::string before = stored().value("user_avatar", "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    picker->path = folder.filePath(QStringLiteral("face.png"));
    QFile file(picker->path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(3));
    file.close();

    UserSettingsAccount *page = openEditing();
    ASSERT_TRUE(runTask(page->pickAvatar()));
    ASSERT_TRUE(runTask(page->saveChanges()));
    const std::string after = stored().value("user_avatar", "");
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    EXPECT_EQ(globalCurrentUser.userAvatar, QString::fromStdString(after));
}

TEST_F(AccountFlowTest, DeletionLeavesOnlyTheSignInPageAndNoStoredToken)
{
    signInAs(QStringLiteral("customer"));
    runTask(UserPreferences().setToken(globalToken));
    const QByteArray token = globalToken.toUtf8();
    navigator.push(new QWidget);
    UserSettingsAccount *page = openEditing();

    auto deleting = page->deleteAccount();
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QPushButton *b : top->findChildren<QPushButton *>(QStringLiteral("deleteAccountConfirm")))
                if (b->isVisible())
                    confirm = b;
        return confirm != nullptr;
    }));
    confirm->click();
    ASSERT_TRUE(runTask(std::move(deleting)));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(globalToken.isEmpty());
    EXPECT_TRUE(waitUntil([] { return !runTask(UserPreferences().getToken()).has_value(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Your account has been deleted successfully"));
    // The backend no longer knows the account.
    const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + user("customer").toUtf8(), token);
    EXPECT_NE(reply.status, 200);
}

TEST_F(AccountFlowTest, AnAvatarOpenedInTheRealDialogIsStoredAndComesBackTheSame)
{
    choosers() = saved;
    signInAs(QStringLiteral("customer"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString face = savePicture(folder.path(), QStringLiteral("face.png"), QColor(200, 40, 90), {32, 32});

    UserSettingsAccount *page = openEditing();
    tap(page->findChild<QWidget *>(QStringLiteral("accountAvatar")));
    QPointer<QFileDialog> dialog = waitForFileDialog();
    openFilesWithKeyboard(dialog, {face});
    ASSERT_TRUE(waitUntil([&] { return page->newAvatar() == face; }));
    ASSERT_TRUE(runTask(page->saveChanges()));
    const QString address = QString::fromStdString(stored().value("user_avatar", ""));
    ASSERT_FALSE(address.isEmpty());
    EXPECT_EQ(downloadPicture(address), QImage(face).convertToFormat(QImage::Format_RGB32));
}

} // namespace test_account_flow
