// The account and profile settings page against a routed backend: the keys
// it sends, the e-mail check, the unit round trips, the avatar and date
// choosers, failed saves and deletions, and the deletion itself.

#include "api/http_client.h"
#include "controller/formatting.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/home/side_panel.h"
#include "page/users/user_settings_account.h"
#include "widget/kit/avatar_widget.h"
#include "routes/app_routes.h"
#include "support/real_dialogs.h"
#include "ui/settings_page_fixture.h"
#include "widget/kit/choosers.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/unit_field.h"

#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <chrono>
#include <deque>

namespace test_user_settings_account {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

// Ends in the user name, so it matches only while the fixture's user is "ana".
const QByteArray kDelete = "/wp-json/trevalo/v2/deleteUser/ana";

// Answers at once without opening a dialog. The page gets it through choosers(), and the test
// keeps its own pointer to set the answer and read the count.
class FakeImageChooser final : public ImageFileChooser {
public:
    // The answer is copied, so it stays set for later calls and can still be compared with the
    // page's avatar afterwards.
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *) override
    {
        ++calls;
        std::optional<QString> picked = answer;
        co_return picked;
    }
    // Empty means the user cancelled, which is also the state at the start.
    std::optional<QString> answer;
    int calls = 0;
};

// Works like the image chooser and also keeps the dates it was asked with, so a test can check the
// range the page allows.
class FakeDateChooser final : public DateChooser {
public:
    QCoro::Task<std::optional<QDate>> chooseDate(QWidget *, QDate initial, QDate first, QDate last,
                                                 Qt::DayOfWeek) override
    {
        // Replaced at each call, so it holds the last request only, in the order initial, first,
        // last. The first day of the week is not recorded.
        asked = {initial, first, last};
        ++calls;
        std::optional<QDate> picked = answer;
        co_return picked;
    }
    std::optional<QDate> answer;
    std::vector<QDate> asked;
    int calls = 0;
};

// Whether the file part "new_avatar" is in a multipart body.
bool carriesAvatar(const RecordingServer::Recorded &request)
{
    // Searches the raw body because save() skips file parts when it returns the fields.
    return request.body.contains("name=\"new_avatar\"");
}

// Gives each test a signed-in user with known values, fake choosers and a temporary folder. Tests
// open the page with open(), edit it through its widgets, and check what save() returns or what
// the server recorded.
class AccountPageTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        SettingsPageTest::SetUp();
        // Has to come after the base SetUp and before a page opens. Both pointers are shared, so
        // an answer set later in a test still reaches the page.
        choosers() = Choosers{files, dates};
        // These values are repeated in kLoaded, which lists what an unedited save sends. A change
        // here needs the same change there.
        globalCurrentUser.userEmail = QStringLiteral("ana@example.org");
        globalCurrentUser.userDescription = QStringLiteral("Runner");
        globalCurrentUser.userBirthdate = QStringLiteral("05-03-1990");
        globalCurrentUser.userSex = QStringLiteral("Mujer");
        globalCurrentUser.userBody = QStringLiteral("Mesomorfo");
        globalCurrentUser.userHeight = QStringLiteral("180");
        globalCurrentUser.userWeight = QStringLiteral("70");
        globalCurrentUser.userVisibilityTraining = QStringLiteral("Cualquiera");
        globalCurrentUser.userVisibilityDiets = QStringLiteral("Entrenador");
        globalCurrentUser.userVisibilityChecks = QStringLiteral("Nadie");
        globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
        globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
        // The reply to the reload that follows a save. It names the user and an empty equipment
        // list, nothing else.
        server.route(kGetUser, 200, R"({"user_username":"ana","user_equipment":[]})");
        // Without the routes, a deletion could not lead to the sign-in page by its name.
        nav.setRoutes(AppRoutes::routes());
        showNavigator();
        // Without a folder the avatar tests could not write their files, so the setup stops here.
        ASSERT_TRUE(folder.isValid());
    }

    // Pages are deleted while the server, the fakes and the base fixture are still there, since a
    // page may use them until it is gone.
    void TearDown() override
    {
        // The limit applies to the whole process, and the failure tests lower it to 300 ms. Left
        // like that, it would make later tests time out.
        http::setDefaultReplyLimit(30s);
        // Deletes the top page until none is left, which also covers tests that pushed pages of
        // their own.
        while (nav.depth() > 0 && nav.currentPage())
            delete nav.currentPage();
        SettingsPageTest::TearDown();
    }

    // Pushes a new page and waits until it shows. With editing false it stays in view mode. The
    // navigator holds it afterwards, and TearDown deletes it unless the test does so first.
    UserSettingsAccount *open(bool editing = true)
    {
        auto *page = new UserSettingsAccount;
        nav.push(page);
        EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }));
        if (editing)
            page->editButton()->click();
        return page;
    }

    // Keeps the last match, so after several saves it gives the newest. The pointer refers to the
    // server's own record and must not be used after server.clear(). Null means no update was
    // sent.
    const RecordingServer::Recorded *lastUpdate() const
    {
        const RecordingServer::Recorded *found = nullptr;
        for (const auto &request : server.requests())
            if (request.target == kUpdate)
                found = &request;
        return found;
    }

    // Saves and returns the text fields in the order they were sent, or an empty list if no update
    // went out. It expects the save to succeed; tests for failing saves call saveChanges()
    // themselves.
    Fields save(UserSettingsAccount *page)
    {
        // Drops earlier requests, so counts taken after a save cover that save alone. This is why
        // AccountKeys can expect exactly one user load.
        server.clear();
        EXPECT_TRUE(runTask(page->saveChanges()));
        const RecordingServer::Recorded *update = lastUpdate();
        return update ? multipartFields(*update, FileParts::Skipped) : Fields{};
    }

    // The file is flushed and closed when the QFile goes out of scope, so the path can be read as
    // soon as this returns.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Writes a small valid PNG. The name is fixed, so a second call in the same test overwrites
    // the file and returns the same path.
    QString goodImage()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = folder.filePath(QStringLiteral("face.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Finds a dialog by object name, either as a top-level widget or as a window below one. Hidden
    // dialogs don't count, and null means none is shown, so tests can wait both for a dialog to
    // appear and for it to go.
    QWidget *visibleDialog(const QString &name) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && top->isVisible())
                return top;
            for (QWidget *w : top->findChildren<QWidget *>(name))
                if (w->isVisible() && w->isWindow())
                    return w;
        }
        return nullptr;
    }

    // Starts the deletion and answers the question with Confirm.
    bool confirmDeletion(UserSettingsAccount *page)
    {
        // Started but not waited for: the task stops at its question, and waiting for it here
        // would block before the button could be pressed.
        auto deleting = page->deleteAccount();
        QWidget *question = nullptr;
        // The assignment is also the condition: the pointer is null, and so false, until the
        // dialog is visible.
        EXPECT_TRUE(waitUntil([&] { return (question = visibleDialog(QStringLiteral("deleteAccountDialog"))); }));
        // Without a question there is no button to press, so this gives up and does not go on with
        // a null pointer.
        if (!question)
            return false;
        question->findChild<QPushButton *>(QStringLiteral("deleteAccountConfirm"))->click();
        // With the question answered, the task can now run to its end; the result is the one
        // deleteAccount() gives.
        return runTask(std::move(deleting));
    }

    // Typed as the fake and not as the interface, so tests can reach answer and calls.
    std::shared_ptr<FakeImageChooser> files = std::make_shared<FakeImageChooser>();
    std::shared_ptr<FakeDateChooser> dates = std::make_shared<FakeDateChooser>();
    // Removes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir folder;
};

// Order matters: tests compare the whole list, and the unit tests read height at index 5 and
// weight at index 6. Numbers stand as stored, "180" and not "180.00".
const Fields kLoaded{{"user_email", "ana@example.org"},
                     {"user_description", "Runner"},
                     {"user_birthdate", "05-03-1990"},
                     {"user_sex", "Mujer"},
                     {"user_body", "Mesomorfo"},
                     {"user_height", "180"},
                     {"user_weight", "70"},
                     {"user_visibility_training", "Cualquiera"},
                     {"user_visibility_diets", "Entrenador"},
                     {"user_visibility_checks", "Nadie"}};

// What a save sends after some edits: the loaded values with these changed.
struct KeysCase {
    const char *name;
    // Makes the user a "PRO" account before the page opens.
    bool trainer;
    // Gets the date chooser too, since a case that picks a date has to set its answer first.
    std::function<void(UserSettingsAccount *, FakeDateChooser &)> edit;
    // Only the keys that differ. A key that is not in kLoaded has no effect on the expected list.
    Fields changed;
};

void PrintTo(const KeysCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the page fixture with the table of edits, so each case starts with a new page and the
// loaded values.
class AccountKeys : public AccountPageTest, public ::testing::WithParamInterface<KeysCase> {};

} // namespace

TEST_P(AccountKeys, SendsItsTenKeysInOrder)
{
    const KeysCase &c = GetParam();
    // Set before open(), because the page is built for the account type it finds then.
    if (c.trainer)
        globalCurrentUser.userAccountType = QStringLiteral("PRO");
    UserSettingsAccount *page = open();
    c.edit(page, *dates);
    // Values are replaced in place, so the expected order stays that of kLoaded and the comparison
    // checks order as well as content.
    Fields expected = kLoaded;
    for (const auto &[key, value] : c.changed)
        for (auto &entry : expected)
            if (entry.first == key)
                entry.second = value;
    EXPECT_EQ(save(page), expected);
    // save() cleared the earlier requests, so this one load was caused by the save.
    EXPECT_EQ(server.count(kGetUser), 1) << "the user is loaded again";
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks.back(), S::current().messageUpdateSuccess());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AccountKeys,
    ::testing::Values(
        KeysCase{"Untouched", false, [](UserSettingsAccount *, FakeDateChooser &) {}, {}},
        KeysCase{"TextsAndChoices", false,
                 [](UserSettingsAccount *p, FakeDateChooser &) {
                     // The address has a dot and a hyphen before the @ and a hyphen after it,
                     // which the e-mail check has to let through.
                     p->emailField()->setText(QStringLiteral("a.b-c@x-y.org"));
                     // An emptied description must be sent as an empty value. Left out, the key
                     // would be missing from the ten.
                     p->descriptionField()->setText(QString());
                     // Buttons are reached by position: 0 is "Hombre" here, and 2 in the next line
                     // is "Endomorfo".
                     p->sexGroup()->buttons().at(0)->click();
                     p->complexionGroup()->buttons().at(2)->click();
                     // Group 0 is training and group 2 is checks; group 1, diets, is left alone
                     // and must keep "Entrenador". Button 1 stands for "Entrenador" and button 2
                     // for "Nadie".
                     p->visibilityGroup(0)->buttons().at(2)->click();
                     p->visibilityGroup(2)->buttons().at(1)->click();
                 },
                 {{"user_email", "a.b-c@x-y.org"},
                  {"user_description", ""},
                  {"user_sex", "Hombre"},
                  {"user_body", "Endomorfo"},
                  {"user_visibility_training", "Nadie"},
                  {"user_visibility_checks", "Entrenador"}}},
        KeysCase{"TrainerPressingCoachChangesNothing", true,
                 [](UserSettingsAccount *p, FakeDateChooser &) {
                     // Presses the coach button in all three groups. For a trainer the stored
                     // values have to stay, so training is still sent as "Cualquiera" and checks
                     // as "Nadie".
                     for (int g = 0; g < 3; ++g)
                         p->visibilityGroup(g)->buttons().at(1)->click();
                 },
                 {}},
        KeysCase{"TypedNumbersAreFilteredAndConverted", false,
                 [](UserSettingsAccount *p, FakeDateChooser &) {
                     // Cleared first, or the typed text would mix with the loaded 70. The comma is
                     // taken as the decimal sign and the last 5 does not get in, so "72,55" is
                     // sent as "72.50".
                     p->weightField()->clear();
                     p->weightField()->setFocus();
                     typeInto(p->weightField(), QStringLiteral("72,55"));
                     p->heightField()->clear();
                     p->heightField()->setFocus();
                     // Letters are not taken, so the field stays empty, and an empty height is
                     // sent as empty text and not as zero.
                     typeInto(p->heightField(), QStringLiteral("abc"));
                 },
                 {{"user_weight", "72.50"}, {"user_height", ""}}},
        KeysCase{"PickedBirthDate", false,
                 [](UserSettingsAccount *p, FakeDateChooser &d) {
                     // 9 December 2001 is sent as "09-12-2001", day first with dashes, although
                     // the user's date format has slashes.
                     d.answer = QDate(2001, 12, 9);
                     EXPECT_TRUE(runTask(p->pickBirthdate()));
                 },
                 {{"user_birthdate", "09-12-2001"}}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// An address and what the check should say about it; the test turns the outcome into the expected
// message.
struct EmailCase {
    const char *address;
    enum { Passes, Empty, Invalid } outcome;
};

void PrintTo(const EmailCase &c, std::ostream *os)
{
    *os << '"' << c.address << '"';
}

// Needs no page and no server, because account::validateEmail is a free function that returns its
// message.
class AccountEmail : public ::testing::TestWithParam<EmailCase> {};

} // namespace

TEST_P(AccountEmail, AcceptsWhatThePatternAllows)
{
    const EmailCase &c = GetParam();
    // An empty string means the address is accepted. An empty address has a message of its own,
    // apart from the one for a malformed address.
    const QString expected = c.outcome == EmailCase::Passes  ? QString()
                             : c.outcome == EmailCase::Empty ? S::current().textfieldMailEmpty()
                                                             : S::current().textfieldMailError();
    EXPECT_EQ(account::validateEmail(QString::fromUtf8(c.address)), expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AccountEmail,
                         ::testing::Values(EmailCase{"a.b-c@x-y.org", EmailCase::Passes},
                                           EmailCase{"a@b.co", EmailCase::Passes},
                                           EmailCase{"user_1@mail.example.com", EmailCase::Passes},
                                           EmailCase{"-.-@x.y-", EmailCase::Passes},
                                           EmailCase{"", EmailCase::Empty},
                                           EmailCase{"a@b.c", EmailCase::Invalid},
                                           EmailCase{"a b@x.org", EmailCase::Invalid},
                                           EmailCase{"a@x.org ", EmailCase::Invalid},
                                           EmailCase{"niño@x.org", EmailCase::Invalid},
                                           EmailCase{"a@bücher.org", EmailCase::Invalid},
                                           EmailCase{"@x.org", EmailCase::Invalid},
                                           EmailCase{"a@x", EmailCase::Invalid},
                                           EmailCase{"a@.org", EmailCase::Invalid},
                                           EmailCase{"a@x..org", EmailCase::Invalid},
                                           EmailCase{"a@@x.org", EmailCase::Invalid},
                                           EmailCase{"a+b@x.org", EmailCase::Invalid}));

TEST_F(AccountPageTest, InvalidEmailStopsTheSaveWithTheMessageUnderTheField)
{
    UserSettingsAccount *page = open();
    // One letter after the last dot, so it is malformed but not empty.
    page->emailField()->setText(QStringLiteral("a@b.c"));
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(page->emailError(), S::current().textfieldMailError());
    // Compares the whole list, so a second message would fail too. The snack is a general one; the
    // exact reason stands under the field.
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageGeneralError()});
    EXPECT_TRUE(page->isEditing());
    // The check has to come before the request, so the server must not see an update.
    EXPECT_EQ(server.count(kUpdate), 0);
    // A second try on the same page: the message under the field must change to the one for an
    // empty address.
    page->emailField()->clear();
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(page->emailError(), S::current().textfieldMailEmpty());
}

namespace {

// What the page should show for a stored 180 cm and 70 kg in one unit system.
struct UnitCase {
    const char *system;
    // The shown text has two decimals: 180 / 2.54 = 70.866, shown as "70.87", and 70 kg is 154.32
    // lb.
    const char *height;
    const char *heightUnit;
    const char *weight;
    const char *weightUnit;
};

void PrintTo(const UnitCase &c, std::ostream *os)
{
    *os << c.system;
}

class AccountUnits : public AccountPageTest, public ::testing::WithParamInterface<UnitCase> {};

} // namespace

// In inches, 70.87 * 2.54 = 180.0098, so converting the shown text back would send 180.01. An
// untouched field must send the stored value instead, or each save would shift the user's height a
// little.
TEST_P(AccountUnits, ShowsTheUserUnitAndSendsTheStoredValuesBackUntouched)
{
    const UnitCase &c = GetParam();
    // The unit is chosen when the page is built, so it has to be set before open().
    globalCurrentUser.userUnitSystem = QString::fromUtf8(c.system);
    UserSettingsAccount *page = open();
    EXPECT_EQ(page->heightField()->text(), QString::fromUtf8(c.height));
    EXPECT_EQ(page->heightField()->unitLabel(), QString::fromUtf8(c.heightUnit));
    EXPECT_EQ(page->weightField()->text(), QString::fromUtf8(c.weight));
    EXPECT_EQ(page->weightField()->unitLabel(), QString::fromUtf8(c.weightUnit));
    const Fields sent = save(page);
    // Stops here if fields are missing, because at() would throw below.
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent.at(5).second, QStringLiteral("180")) << "no drift to 180.01";
    EXPECT_EQ(sent.at(6).second, QStringLiteral("70"));
}

// The names are taken from the row index, so the Imperial row has to stay first.
INSTANTIATE_TEST_SUITE_P(Systems, AccountUnits,
                         ::testing::Values(UnitCase{"Imperial", "70.87", "in", "154.32", "lb"},
                                           UnitCase{"Metrico", "180.00", "cm", "70.00", "kg"}),
                         [](const auto &info) { return std::string(info.index == 0 ? "Imperial" : "Metric"); });

// Once edited, a field is converted from what was typed: 70 in * 2.54 = 177.80 cm, and 160.5 lb is
// 72.80 kg. Converted values have two decimals, unlike untouched ones.
TEST_F(AccountPageTest, ImperialEditsAreConvertedToMetric)
{
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    UserSettingsAccount *page = open();
    page->heightField()->clear();
    typeInto(page->heightField(), QStringLiteral("70"));
    page->weightField()->clear();
    // Typed with a comma, which also has to work as the decimal sign in pounds.
    typeInto(page->weightField(), QStringLiteral("160,5"));
    const Fields sent = save(page);
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent.at(5).second, QStringLiteral("177.80"));
    EXPECT_EQ(sent.at(6).second, QStringLiteral("72.80"));
}

namespace {

// A kind of file to pick; the test creates it on disk and works out the message it should give.
struct AvatarCase {
    const char *name;
    enum { Good, NotAnImage, TooBig, Missing } kind;
};

void PrintTo(const AvatarCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccountAvatar : public AccountPageTest, public ::testing::WithParamInterface<AvatarCase> {};

} // namespace

// Runs each file through account::checkAvatarFile alone and then through the page, so both have to
// agree on what is accepted.
TEST_P(AccountAvatar, PickedFileIsCheckedAtOnce)
{
    const AvatarCase &c = GetParam();
    QString path;
    // Stays empty for the good file, which is how checkAvatarFile reports that a file is accepted.
    QString expected;
    switch (c.kind) {
    case AvatarCase::Good:
        path = goodImage();
        break;
    case AvatarCase::NotAnImage:
        // The name ends in .png but the content is text, so a check of the extension alone would
        // not catch it.
        path = writeFile(QStringLiteral("notes.png"), "just some text, not a picture");
        expected = S::current().messageGeneralError();
        break;
    // It has to be a picture, or the file could be refused for its format and the size limit would
    // go untested.
    case AvatarCase::TooBig: {
        // A real picture, padded past the limit.
        QFile image(goodImage());
        ASSERT_TRUE(image.open(QIODevice::ReadOnly));
        QByteArray bytes = image.readAll();
        // Adds as many bytes as the limit itself, so together with the picture's own bytes the
        // file is over it.
        bytes.append(QByteArray(account::kMaxAvatarBytes, '\0'));
        path = writeFile(QStringLiteral("big.png"), bytes);
        expected = S::current().messageMaxSizeUploadFiles();
        break;
    }
    case AvatarCase::Missing:
        // A path in the folder that is not written to. It gives the same general message as a file
        // that is no image.
        path = folder.filePath(QStringLiteral("gone.png"));
        expected = S::current().messageGeneralError();
        break;
    }
    EXPECT_EQ(account::checkAvatarFile(path), expected);

    UserSettingsAccount *page = open();
    files->answer = path;
    // pickAvatar() is true only when the file was taken, so its result has to match the empty
    // message.
    EXPECT_EQ(runTask(page->pickAvatar()), expected.isEmpty());
    if (expected.isEmpty()) {
        EXPECT_EQ(page->newAvatar(), path);
        EXPECT_TRUE(snacks.empty());
        // The result is not needed: save() leaves the file part out, so the recorded request is
        // examined instead.
        save(page);
        ASSERT_NE(lastUpdate(), nullptr);
        EXPECT_TRUE(carriesAvatar(*lastUpdate()));
    } else {
        // A refused file must not stay on the page, or the next save would try to send it.
        EXPECT_FALSE(page->newAvatar().has_value()) << "nothing to fail at the save";
        EXPECT_EQ(snacks, std::vector<QString>{expected});
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AccountAvatar,
                         ::testing::Values(AvatarCase{"Good", AvatarCase::Good},
                                           AvatarCase{"NotAnImage", AvatarCase::NotAnImage},
                                           AvatarCase{"TooBig", AvatarCase::TooBig},
                                           AvatarCase{"Missing", AvatarCase::Missing}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountPageTest, ChoosersAreIgnoredInViewModeAndCancelChangesNothing)
{
    UserSettingsAccount *page = open(false);
    // Both answers are set, so a chooser that was called by mistake would change something; the
    // two counts have to stay at zero.
    files->answer = goodImage();
    dates->answer = QDate(2000, 1, 1);
    EXPECT_FALSE(runTask(page->pickAvatar()));
    EXPECT_FALSE(runTask(page->pickBirthdate()));
    EXPECT_EQ(files->calls + dates->calls, 0);
    EXPECT_FALSE(page->weightInfo()->isVisible()) << "the weight's information only in edit mode";
    EXPECT_FALSE(page->deleteAccountButton()->isVisible());

    page->editButton()->click();
    EXPECT_TRUE(page->weightInfo()->isVisible());
    EXPECT_TRUE(page->deleteAccountButton()->isVisible());
    // Empty answers stand for a cancelled dialog, now in edit mode, where the choosers are really
    // asked.
    files->answer.reset();
    dates->answer.reset();
    EXPECT_FALSE(runTask(page->pickAvatar()));
    EXPECT_FALSE(runTask(page->pickBirthdate()));
    EXPECT_FALSE(page->newAvatar().has_value());
    EXPECT_EQ(page->birthdateField()->text(), QStringLiteral("05-03-1990"));
    const int year = QDate::currentDate().year();
    // The range runs from 1900 to 1 January 14 years back and opens 25 years back: in 2030 that is
    // 2005, 1900 and 2016. The stored 1990 is not used as the starting date.
    EXPECT_EQ(dates->asked, (std::vector<QDate>{QDate(year - 25, 1, 1), QDate(1900, 1, 1), QDate(year - 14, 1, 1)}));
}

// The user's own picture stands in the avatar box, not the silhouette.
TEST_F(AccountPageTest, TheAvatarBoxShowsTheUsersPicture)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The picture is encoded in memory and served by the test backend, so no file is needed.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    server.route("/uploads/ana.png", {200, png, "image/png"});
    const QString address = server.baseUrl() + QStringLiteral("/uploads/ana.png");
    globalCurrentUser.userAvatar = address;
    // A user loaded from the backend carries the same address, so loading it again doesn't take
    // the picture away.
    server.route(kGetUser, 200,
                 QByteArray(R"({"user_username":"ana","user_equipment":[],"user_avatar":")") + address.toUtf8() +
                     R"("})");
    UserSettingsAccount *page = open(false);
    QWidget *box = page->findChild<QWidget *>(QStringLiteral("accountAvatar"));
    ASSERT_NE(box, nullptr);
    // The picture arrives over HTTP after the page is shown, so the box is drawn again and again
    // until its middle is red. The picture has one colour, so scaling or rounded corners don't
    // affect that pixel.
    ASSERT_TRUE(waitUntil([&] {
        const QImage shown = box->grab().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::red);
    })) << "no picture in the box";
    const auto *avatar = box->findChild<AvatarWidget *>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->showsSilhouette());
    EXPECT_TRUE(avatar->isVisible());
}

TEST_F(AccountPageTest, DiscardDropsThePickedAvatarAndReloads)
{
    UserSettingsAccount *page = open();
    files->answer = goodImage();
    ASSERT_TRUE(runTask(page->pickAvatar()));
    // Changes "Mujer" to "Hombre", so there is an edit besides the avatar to be dropped.
    page->sexGroup()->buttons().at(0)->click();
    // Not waited for yet, because it stops at the question about the changes until a button is
    // pressed.
    auto closing = page->closeEditing();
    QWidget *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = visibleDialog(QStringLiteral("confirmChangesDialog"))); }));
    // "No" discards the changes. The picked file and the sex must both go back, and no update may
    // be sent.
    question->findChild<QPushButton *>(QStringLiteral("confirmChangesNo"))->click();
    runTask(std::move(closing));
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(page->newAvatar().has_value());
    EXPECT_EQ(page->textSex(), QStringLiteral("Mujer"));
    EXPECT_EQ(server.count(kUpdate), 0);
}

TEST_F(AccountPageTest, DescriptionTakesFiveHundredCharactersAndNoMore)
{
    UserSettingsAccount *page = open();
    // The loaded "Runner" would take up six of the places.
    page->descriptionField()->clear();
    page->descriptionField()->setFocus();
    // One character more than fits, so the last one has to be refused.
    typeInto(page->descriptionField(), QString(501, u'x'));
    EXPECT_EQ(page->descriptionField()->text().size(), 500);
}

// 490 characters leave room for 10 of the 20 pasted. The paste is what gets cut, not the text
// already there, even with the cursor at the start.
TEST_F(AccountPageTest, PastedDescriptionKeepsFiveHundredCharactersAndTheTextAlreadyThere)
{
    UserSettingsAccount *page = open();
    OutlinedTextEdit *field = page->descriptionField();
    field->setText(QString(490, u'a'));
    field->moveCursor(QTextCursor::Start);
    QApplication::clipboard()->setText(QString(20, u'b'));
    field->paste();
    EXPECT_EQ(field->text(), QString(10, u'b') + QString(490, u'a'));
    // The cursor stands right after the part that went in, so further typing goes on from there.
    EXPECT_EQ(field->textCursor().position(), 10);

    // A longer description the program puts there stays whole; a paste
    // adds nothing to it.
    field->setText(QString(600, u'c'));
    field->paste();
    EXPECT_EQ(field->text(), QString(600, u'c'));
}

TEST_F(AccountPageTest, DescriptionGrowsFromOneLineToFiveThenScrolls)
{
    UserSettingsAccount *page = open();
    OutlinedTextEdit *field = page->descriptionField();
    field->clear();
    // The height follows the text only after a layout pass, so each stage waits before it
    // compares.
    EXPECT_TRUE(waitUntil([&] { return field->shownLines() == 1; }));
    EXPECT_EQ(field->shownLines(), 1);
    // The height to return to at the end, once the text is cleared again.
    const int oneLine = field->height();

    typeInto(field, QStringLiteral("one"));
    // Sent as a real key press, so the line break comes from the field's own handling of Return.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &enter);
    typeInto(field, QStringLiteral("two"));
    EXPECT_TRUE(waitUntil([&] { return field->shownLines() == 2 && field->height() > oneLine; }));
    EXPECT_EQ(field->shownLines(), 2);
    EXPECT_GT(field->height(), oneLine);
    // A maximum of 0 means there is nothing to scroll.
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "both lines fit";

    // Words wrapped onto further lines count as well.
    field->setText(QStringLiteral("word ").repeated(100));
    // 500 characters without a line break. They need more than five lines, so the shown count
    // stops at five and the scroll bar gets a range.
    EXPECT_TRUE(waitUntil([&] { return field->shownLines() == 5 && field->verticalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(field->shownLines(), 5);
    const int fiveLines = field->height();
    EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, true) << "the rest scrolls";

    // Eight short lines made by line breaks have to reach the same limit and the same height as
    // wrapped text.
    field->setText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
    EXPECT_TRUE(waitUntil([&] {
        return field->shownLines() == 5 && field->height() == fiveLines && field->verticalScrollBar()->maximum() > 0;
    }));
    EXPECT_EQ(field->shownLines(), 5);
    EXPECT_EQ(field->height(), fiveLines);
    EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
    // The edge itself: exactly five lines have the full height but still nothing to scroll.
    field->setText(QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_TRUE(waitUntil([&] { return field->height() == fiveLines && field->verticalScrollBar()->maximum() == 0; }));
    EXPECT_EQ(field->height(), fiveLines);
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "five lines fit";
    // The field has to shrink again as well as grow.
    field->clear();
    EXPECT_TRUE(waitUntil([&] { return field->height() == oneLine; }));
    EXPECT_EQ(field->height(), oneLine);
}

TEST_F(AccountPageTest, ComplexionCalculatorOpensWithSexAndShownHeightInBothModes)
{
    // The calculator gets the height as shown, so a stored 180 has to arrive as 70.87 and not as
    // 180.
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        UserSettingsAccount *page = open(editing);
        page->complexionInfo()->click();
        // The calculator is pushed as a page of its own, so the navigator's current page changes.
        ASSERT_TRUE(waitUntil([&] { return nav.currentPage() != page; })) << "no calculator opens";
        auto *section = nav.currentPage()->findChild<ToolsComplexionSection *>();
        ASSERT_NE(section, nullptr);
        // The stored sex is "Mujer", so the section must not start as male.
        EXPECT_FALSE(section->isMale());
        EXPECT_EQ(section->heightField()->text(), QStringLiteral("70.87"));
        nav.currentPage()->findChild<QToolButton *>(QStringLiteral("accountComplexionClose"))->click();
        ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == page; }));
        // Takes the page off before the second round, so that each mode is tried without the other
        // page beneath it.
        delete page;
    }
}

TEST_F(AccountPageTest, ComplexionOutlinesFollowTheChosenSex)
{
    // The stored user is a woman.
    UserSettingsAccount *page = open(true);
    QPushButton *thin = page->complexionGroup()->buttons().at(0);
    // A button that has no size yet gives an empty picture, and the comparisons below would mean
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return thin->isVisible() && !thin->size().isEmpty(); }));
    // Compares what is drawn, since the outline shows only in the pixels of the button.
    const auto drawn = [&] { return thin->grab().toImage(); };
    const QImage woman = drawn();
    page->sexGroup()->buttons().at(0)->click();
    ASSERT_EQ(page->textSex(), QStringLiteral("Hombre"));
    EXPECT_TRUE(waitUntil([&] { return drawn() != woman; }));
    const QImage man = drawn();
    EXPECT_NE(woman, man);
    // Going back to "Mujer" has to give exactly the first picture, which shows that the difference
    // came from the sex and not from some other change in drawing.
    page->sexGroup()->buttons().at(1)->click();
    EXPECT_TRUE(waitUntil([&] { return drawn() == woman; }));
    EXPECT_EQ(drawn(), woman);
}

namespace {

// A reply that has to count as a failure, used both for saving and for deleting.
struct FailureCase {
    const char *name;
    RecordingServer::CannedReply reply;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccountFailure : public AccountPageTest, public ::testing::WithParamInterface<FailureCase> {};

// "Refused" fails by its status. "NoAnswer" has status 200, so it can only fail through the reply
// limit of 300 ms that both tests set.
const auto kFailures = ::testing::Values(FailureCase{"Refused", {500, "{}"}},
                                         FailureCase{"NoAnswer", {200, "{}", "application/json", 2000}});

} // namespace

TEST_P(AccountFailure, FailedSaveKeepsEditModeTheEntriesAndThePickedFile)
{
    // Set before the request goes out, so the case without an answer ends quickly and not after
    // the normal 30 seconds.
    http::setDefaultReplyLimit(300ms);
    server.route(kUpdate, GetParam().reply);
    UserSettingsAccount *page = open();
    page->emailField()->setText(QStringLiteral("new@example.org"));
    page->complexionGroup()->buttons().at(0)->click();
    files->answer = goodImage();
    ASSERT_TRUE(runTask(page->pickAvatar()));
    // Called directly and not through save(), which expects success.
    EXPECT_FALSE(runTask(page->saveChanges()));
    // The loading dialog must be gone after a failure too, or it would stay in front of the page.
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog(QStringLiteral("loadingDialog")); }));
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageUpdateError()});
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->emailField()->text(), QStringLiteral("new@example.org"));
    EXPECT_EQ(page->textComplexion(), QStringLiteral("Ectomorfo"));
    // The picked file stays with the other entries, so the user can simply save again.
    EXPECT_EQ(page->newAvatar(), files->answer);
}

TEST_P(AccountFailure, FailedDeletionKeepsTheUserSignedInOnThePage)
{
    http::setDefaultReplyLimit(300ms);
    server.route(kDelete, GetParam().reply);
    // Gives the test a session that a failed deletion must leave alone.
    runTask(UserPreferences().setToken(QStringLiteral("tok-123")));
    // Where no credential store runs, no session is kept to begin with.
    const bool stored = runTask(UserPreferences().getToken()) == std::optional<QString>(QStringLiteral("tok-123"));
    UserSettingsAccount *page = open();
    page->emailField()->setText(QStringLiteral("typed@example.org"));
    EXPECT_FALSE(confirmDeletion(page));
    // Both dialogs may close a moment after the task has ended, so this waits before the checks
    // below.
    EXPECT_TRUE(waitUntil([&] {
        return !visibleDialog(QStringLiteral("loadingDialog")) && !visibleDialog(QStringLiteral("deleteAccountDialog"));
    }));
    // Exactly one request: a failed deletion is not sent a second time.
    EXPECT_EQ(server.count(kDelete), 1);
    EXPECT_EQ(visibleDialog(QStringLiteral("loadingDialog")), nullptr);
    EXPECT_EQ(visibleDialog(QStringLiteral("deleteAccountDialog")), nullptr);
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageDeleteAccountError()});
    EXPECT_EQ(nav.currentPage(), page);
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->emailField()->text(), QStringLiteral("typed@example.org"));
    EXPECT_EQ(globalToken, QStringLiteral("tok-123"));
    // Checked only if the token could be read back at the start; otherwise its absence says
    // nothing about the deletion.
    if (stored) {
        EXPECT_EQ(runTask(UserPreferences().getToken()), std::optional<QString>(QStringLiteral("tok-123")));
    }
}

// Covers both AccountFailure tests, so the two replies make four runs.
INSTANTIATE_TEST_SUITE_P(Replies, AccountFailure, kFailures, [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountPageTest, CancelledDeletionSendsNothing)
{
    UserSettingsAccount *page = open();
    auto deleting = page->deleteAccount();
    QWidget *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = visibleDialog(QStringLiteral("deleteAccountDialog"))); }));
    // Cancel ends the task with false. No request may have gone out, and edit mode stays on.
    question->findChild<QPushButton *>(QStringLiteral("deleteAccountCancel"))->click();
    EXPECT_FALSE(runTask(std::move(deleting)));
    EXPECT_EQ(server.count(kDelete), 0);
    EXPECT_TRUE(page->isEditing());
}

TEST_F(AccountPageTest, DeletionLeavesTheSignInPageAloneAndNoToken)
{
    server.route(kDelete, 200, "{}");
    runTask(UserPreferences().setToken(QStringLiteral("tok-123")));
    // A page beneath the settings page, so that a depth of 1 at the end proves the whole stack was
    // replaced and not just the top page.
    nav.push(new QWidget);
    UserSettingsAccount *page = open();
    ASSERT_TRUE(confirmDeletion(page));
    // The move to the sign-in page may come after the task has ended, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return nav.currentRouteName() == QStringLiteral("/login"); }));
    EXPECT_EQ(nav.depth(), 1) << "nothing of the deleted user stays beneath the sign-in page";
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageDeleteAccountSuccess()});
    EXPECT_TRUE(globalToken.isEmpty());
    EXPECT_TRUE(currentUserName().isEmpty());
    // The stored token is polled because its removal may finish later than the change of page. The
    // token in memory has to be empty already.
    EXPECT_TRUE(waitUntil([] { return !runTask(UserPreferences().getToken()).has_value(); }));
}

TEST_F(AccountPageTest, PasswordHintOpensFromEditMode)
{
    UserSettingsAccount *page = open();
    page->changePasswordButton()->click();
    QWidget *hint = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hint = visibleDialog(QStringLiteral("changePasswordDialog"))); }));
    // Presses the first button found in the dialog, whatever its name; closing is all that is
    // expected of it.
    hint->findChild<QPushButton *>()->click();
    EXPECT_TRUE(waitUntil([&] { return !visibleDialog(QStringLiteral("changePasswordDialog")); }));
}

TEST_F(AccountPageTest, SidePanelEntryPushesThePage)
{
    auto *host = new QWidget;
    nav.push(host);
    // The panel is built on a page that is already shown.
    ASSERT_TRUE(waitUntil([&] { return host->isVisible(); }));
    auto *panel = new SidePanel(host);
    panel->open();
    auto *entry = panel->findChild<QPushButton *>(QStringLiteral("panelAccount"));
    ASSERT_NE(entry, nullptr);
    entry->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<UserSettingsAccount *>(nav.currentPage()) != nullptr; }));
    auto *page = qobject_cast<UserSettingsAccount *>(nav.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Account and Profile"));
    // Opened from the panel, the page starts in view mode, unlike the fixture's open(), which
    // presses the edit button by default.
    EXPECT_FALSE(page->isEditing());
}

// ---- through the real dialogs ----

class AccountRealDialogTest : public AccountPageTest {
protected:
    // The base SetUp installs the fakes, so the real choosers can only be put back after it. The
    // fakes still exist but are no longer asked.
    void SetUp() override
    {
        AccountPageTest::SetUp();
        // The program's own file dialog and date picker.
        choosers() = savedChoosers;
    }
};

TEST_F(AccountRealDialogTest, APictureOpenedInTheFileDialogBecomesTheAvatarAndIsSent)
{
    UserSettingsAccount *page = open();
    const QString face = savePicture(folder.path(), QStringLiteral("face.png"), Qt::magenta);
    // Taps the avatar box and doesn't call pickAvatar(), so the link from the box to the dialog is
    // tested as well.
    tap(page->findChild<QWidget *>(QStringLiteral("accountAvatar")));
    // The QPointer turns null when the dialog is deleted, which is how the test sees that it is
    // really gone.
    QPointer<QFileDialog> dialog = waitForFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    openFilesWithKeyboard(dialog, {face});
    // The path is taken over some time after the dialog is confirmed, so the save has to wait for
    // it.
    ASSERT_TRUE(waitUntil([&] { return page->newAvatar() == face; }));
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    save(page);
    ASSERT_NE(lastUpdate(), nullptr);
    EXPECT_TRUE(carriesAvatar(*lastUpdate()));
}

TEST_F(AccountRealDialogTest, ADateChosenInThePickerBecomesTheBirthDate)
{
    UserSettingsAccount *page = open();
    tap(page->birthdateField());
    AppDialog *picker = waitForAppDialog(*page, "datePickerDialog");
    ASSERT_NE(picker, nullptr);
    pickDateAndConfirm(picker, QDate(1985, 7, 14));
    // The picked day shows in the field in the same form in which it is sent.
    ASSERT_TRUE(waitUntil([&] { return page->birthdateField()->text() == QStringLiteral("14-07-1985"); }));
    const Fields sent = save(page);
    // Looks for key and value together, wherever they stand among the sent fields.
    const std::pair<QString, QString> birthdate{QStringLiteral("user_birthdate"), QStringLiteral("14-07-1985")};
    EXPECT_NE(std::find(sent.begin(), sent.end(), birthdate), sent.end());
}

// Whatever the field holds, the picker opens on 1 January 25 years back;
// its weeks start on the user's first day of the week (Monday when unset).
struct PickerCase {
    const char *birthdate;
    // Without a value, the user has no first day of the week set, and the picker has to start on
    // Monday.
    std::optional<QString> startDayWeek;
    Qt::DayOfWeek firstDay;
};

class AccountDatePickerTest : public AccountRealDialogTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(AccountDatePickerTest, OpensOnItsFirstDateWithTheUsersWeek)
{
    const PickerCase &c = GetParam();
    // Both settings have to be in place before the page is built and the picker opened.
    globalCurrentUser.userBirthdate = QString::fromLatin1(c.birthdate);
    globalCurrentUser.userStartDayWeek = c.startDayWeek;
    UserSettingsAccount *page = open();
    tap(page->birthdateField());
    QPointer<AppDialog> picker = waitForAppDialog(*page, "datePickerDialog");
    ASSERT_NE(picker, nullptr);
    auto *calendar = picker->findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(QDate::currentDate().year() - 25, 1, 1));
    EXPECT_EQ(calendar->firstDayOfWeek(), c.firstDay);
    // Days out of the range read as disabled; those in it keep the calendar's look.
    const QBrush disabled(currentTheme().disabledColor);
    // The last day allowed, 1 January 14 years back. The day after it must already look disabled.
    const QDate last(QDate::currentDate().year() - 14, 1, 1);
    // The days right next to both ends of the range, and others further out, such as 30 days after
    // the last.
    for (const QDate outside : {QDate(1899, 12, 31), QDate(1899, 12, 1), last.addDays(1), last.addDays(30)})
        EXPECT_EQ(calendar->dateTextFormat(outside).foreground(), disabled) << outside.toString().toStdString();
    // Both ends belong to the range. The test asks whether a foreground is set at all, because an
    // allowed day should have no colour of its own.
    for (const QDate inside : {QDate(1900, 1, 1), last, last.addDays(-1)})
        EXPECT_FALSE(calendar->dateTextFormat(inside).hasProperty(QTextFormat::ForegroundBrush))
            << inside.toString().toStdString();
    // Closed and waited for, so that no open dialog is left when the page is deleted.
    cancelWithEscape(picker);
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
}

// Three birth dates, among them 29 February and an empty one, must all open on the same day. With
// no name function given, the cases are numbered.
INSTANTIATE_TEST_SUITE_P(
    Weeks, AccountDatePickerTest,
    ::testing::Values(PickerCase{"05-03-1990", QStringLiteral("Domingo"), Qt::Sunday},
                      PickerCase{"05-03-1990", QStringLiteral("Lunes"), Qt::Monday},
                      PickerCase{"29-02-2000", QStringLiteral("Lunes"), Qt::Monday},
                      PickerCase{"", std::nullopt, Qt::Monday}));

TEST_F(AccountRealDialogTest, CancelledDialogsChangeNothing)
{
    UserSettingsAccount *page = open();
    tap(page->findChild<QWidget *>(QStringLiteral("accountAvatar")));
    // Hides the fixture's fake of the same name; in this test it is the real file dialog.
    QPointer<QFileDialog> files = waitForFileDialog();
    cancelWithEscape(files);
    ASSERT_TRUE(waitUntil([&] { return files.isNull(); }));

    tap(page->birthdateField());
    QPointer<AppDialog> picker = waitForAppDialog(*page, "datePickerDialog");
    ASSERT_NE(picker, nullptr);
    // A date selected but not confirmed must not reach the field, so Escape has to drop it.
    picker->findChild<QCalendarWidget *>()->setSelectedDate(QDate(1970, 1, 1));
    cancelWithEscape(picker);
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));

    EXPECT_FALSE(page->newAvatar().has_value());
    EXPECT_EQ(page->birthdateField()->text(), QStringLiteral("05-03-1990"));
    // Cancelling is not an error, so no message may appear for either dialog.
    EXPECT_TRUE(snacks.empty());
    EXPECT_TRUE(page->isEditing());
}

} // namespace test_user_settings_account
