/*
 * Shows the contact page inside a real window and checks which arrangement of cards it takes for a
 * window width, and what a click on each of its links leads to. The fixture installs known
 * addresses, a recording link opener and a message sink, and undoes all three afterwards. Tests
 * get their page from showInWindow, which returns once the layout has settled, and then find
 * widgets by object name to measure or click them. Opened addresses and messages collect in lists
 * that the link tests clear before each click.
 */
#include "page/users/user_settings_support.h"

#include "controller/app_config.h"
#include "controller/link_opener.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "support/run_task.h"
#include "support/warning_catcher.h"
#include "widget/widget_test_support.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace test_contact_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Records what it is asked and answers from two flags. Separate lists for asking and opening let a
// test tell a link turned down at the question from one that failed when handed over.
class FakeOpener final : public LinkOpener {
public:
    bool handler = true; // a program says it can open the link
    bool opens = true;   // and does when handed it
    QStringList asked;
    QStringList opened;

    QCoro::Task<bool> canOpen(QUrl url) override
    {
        asked << url.toString();
        co_return handler;
    }
    bool open(const QUrl &url) override
    {
        opened << url.toString();
        return opens;
    }
};

// The page must already hold its scroll area. The area's own widget can be null, which laidOut and
// expectLayout check for.
QWidget *content(UserSettingsSupport *page)
{
    return page->findChild<QScrollArea *>()->widget();
}

// Maps into one shared ancestor, because widgets with different parents have geometry() values
// that cannot be compared. The ancestor must be a parent of the widget, directly or further up.
QRect geometryIn(QWidget *widget, QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

class ContactPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        // Taken before anything is changed, so that TearDown can hand the same configuration back
        // to later tests.
        saved = appConfig();
        AppConfig config = saved;
        config.webSiteUrl = "https://www.example.org/home";
        config.privacyPolicyUrl = "https://example.org/privacy";
        config.termsAndConditionsUrl = "https://example.org/terms";
        setAppConfig(config);
        opener = std::make_shared<FakeOpener>();
        setLinkOpener(opener);
        setSnackSink([this](const QString &message) { snacks << message; });
    }
    void TearDown() override
    {
        // The window goes first, while the sink and the opener it may call are still in place. The
        // sink captures this and must not outlive the fixture.
        window.reset();
        setSnackSink({});
        setLinkOpener(nullptr);
        setAppConfig(saved);
    }

    // The page beside a 300 wide side panel, so that it is narrower than
    // its window.
    UserSettingsSupport *showInWindow(int width)
    {
        // A second call in one test deletes the earlier window and its page, so page pointers from
        // before are dead after it.
        window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        auto *panel = new QWidget(window.get());
        panel->setFixedWidth(300);
        row->addWidget(panel);
        auto *page = new UserSettingsSupport(window.get());
        // The page gets what the fixed panel leaves, at most 501 of a window of 801. A wide layout
        // can therefore only come from the window's width, not from the page's.
        row->addWidget(page, 1);
        window->resize(width, 900);
        window->show();
        // EXPECT_ is used because ASSERT_ returns without a value, which a function returning a
        // pointer does not allow.
        EXPECT_TRUE(waitUntil([&] { return laidOut(page); }));
        return page;
    }
    void resize(int width)
    {
        window->resize(width, 900);
        auto *page = window->findChild<UserSettingsSupport *>();
        EXPECT_TRUE(waitUntil([&] { return laidOut(page); }));
    }
    // The page shows the layout of the window's width, laid out: its
    // blocks stand one below another.
    bool laidOut(UserSettingsSupport *page) const
    {
        QWidget *body = content(page);
        // A missing body or block counts as not laid out yet, so the wait goes on polling instead
        // of using a null pointer.
        auto *social = body ? body->findChild<QWidget *>("socialCard") : nullptr;
        auto *buttons = body ? body->findChild<QWidget *>("privacyButtons") : nullptr;
        // Wide starts above 800: a window of 800 needs the narrow layout, one of 801 the wide. The
        // positions are compared too, because the flag alone could be right before the blocks have
        // been placed.
        return page->isVisible() && page->isWideLayout() == (window->width() > 800) && social && buttons &&
               geometryIn(buttons, body).top() > geometryIn(social, body).bottom();
    }

    AppConfig saved;
    std::shared_ptr<FakeOpener> opener;
    QStringList snacks;
    std::unique_ptr<QWidget> window;
};

// Checks the arrangement of the cards for the layout the page shows.
void expectLayout(UserSettingsSupport *page, bool wide, const std::string &what)
{
    QWidget *body = content(page);
    ASSERT_TRUE(body) << what;
    EXPECT_EQ(page->isWideLayout(), wide) << what;
    auto *contact = body->findChild<QWidget *>("contactCard");
    auto *social = body->findChild<QWidget *>("socialCard");
    auto *buttons = body->findChild<QWidget *>("privacyButtons");
    auto *logo = body->findChild<QWidget *>("siteLogo");
    ASSERT_TRUE(contact && social && buttons && logo) << what;
    // A second logo would be a leftover of the other layout after a switch.
    EXPECT_EQ(body->findChildren<QWidget *>("siteLogo").size(), 1) << what;
    const QRect c = geometryIn(contact, body);
    const QRect s = geometryIn(social, body);
    const QRect b = geometryIn(buttons, body);
    EXPECT_GT(b.top(), s.bottom()) << what << ": the policy buttons come below the social card";
    if (wide) {
        EXPECT_FALSE(body->findChild<QWidget *>("logoCard")) << what;
        EXPECT_TRUE(contact->isAncestorOf(logo)) << what;
        EXPECT_EQ(logo->height(), 120) << what;
        EXPECT_EQ(c.top(), s.top()) << what;
        // An odd remainder cannot be halved: a body of 401 less the gap of 24 leaves 377, so
        // columns of 188 and 189.
        EXPECT_LE(std::abs(c.width() - s.width()), 1) << what << ": equal columns, an odd pixel aside";
        // QRect::right() is the last pixel inside, hence the extra 1: a column on pixels 0 to 187
        // and the next starting at 212 give 212 - 187 - 1 = 24.
        EXPECT_EQ(s.left() - c.right() - 1, 24) << what;
    } else {
        auto *logoCard = body->findChild<QWidget *>("logoCard");
        ASSERT_TRUE(logoCard) << what;
        EXPECT_TRUE(logoCard->isAncestorOf(logo)) << what;
        EXPECT_EQ(logo->height(), 100) << what;
        const QRect l = geometryIn(logoCard, body);
        EXPECT_GT(c.top(), l.bottom()) << what;
        EXPECT_GT(s.top(), c.bottom()) << what;
        EXPECT_EQ(l.width(), c.width()) << what;
        EXPECT_EQ(c.width(), s.width()) << what;
        EXPECT_EQ(c.left(), s.left()) << what;
    }
}

} // namespace

TEST_F(ContactPageTest, TheWindowWidthChoosesTheLayout)
{
    struct Case {
        int windowWidth;
        bool wide;
    };
    for (const Case &c : {Case{800, false}, Case{801, true}}) {
        UserSettingsSupport *page = showInWindow(c.windowWidth);
        expectLayout(page, c.wide, "window " + std::to_string(c.windowWidth));
        EXPECT_LT(page->width(), 800) << "the page itself is narrower than its window";
        EXPECT_EQ(page->title(), "Contact");
        EXPECT_EQ(content(page)->findChild<QLabel *>("siteCaption")->text(), "www.example.org");
    }
}

TEST_F(ContactPageTest, ResizingTheWindowAcrossTheLimitSwitchesTheLayout)
{
    // One page goes through all the switches, first far across the limit and then by a single
    // pixel from 801 to 800.
    UserSettingsSupport *page = showInWindow(1000);
    expectLayout(page, true, "at 1000");
    resize(700);
    expectLayout(page, false, "narrowed to 700");
    resize(801);
    expectLayout(page, true, "widened to 801");
    resize(800);
    expectLayout(page, false, "narrowed to 800");
}

TEST_F(ContactPageTest, EachLinkOpensItsAddressOrSaysItCannot)
{
    struct Control {
        const char *name;
        QString address;
    };
    const Control controls[] = {
        {"siteLogo", "https://www.example.org/home"},
        {"privacyPolicyButton", "https://example.org/privacy"},
        {"termsButton", "https://example.org/terms"},
    };
    struct Platform {
        const char *what;
        bool handler;
        bool opens;
    };
    // The second row leaves opens true, so only the missing handler can stop the link. The third
    // gets as far as open and fails there. Both must end in the same message.
    const Platform platforms[] = {
        {"opens it", true, true},
        {"has no handler", false, true},
        {"fails to open it", true, false},
    };
    UserSettingsSupport *page = showInWindow(1000);
    QWidget *body = content(page);
    for (const Platform &platform : platforms) {
        for (const Control &c : controls) {
            const std::string what = std::string(c.name) + ": the platform " + platform.what;
            opener->handler = platform.handler;
            opener->opens = platform.opens;
            opener->asked.clear();
            opener->opened.clear();
            snacks.clear();
            auto *control = body->findChild<QAbstractButton *>(c.name);
            ASSERT_TRUE(control) << what;
            control->click();
            // When opening fails, the address is recorded before the message arrives, so this wait
            // can end early. The pause after it gives the message time to come and would also
            // reveal a second one.
            ASSERT_TRUE(waitUntil([&] { return !opener->opened.isEmpty() || !snacks.isEmpty(); })) << what;
            // Nothing else follows.
            nothingHappensFor(100);
            const bool shown = platform.handler && platform.opens;
            EXPECT_EQ(opener->asked, QStringList{c.address}) << what;
            EXPECT_EQ(opener->opened, platform.handler ? QStringList{c.address} : QStringList{}) << what;
            EXPECT_EQ(snacks, shown ? QStringList{} : QStringList{"Unable to open the website"}) << what;
            EXPECT_EQ(content(page), body) << what << ": the page stays as it was";
            EXPECT_TRUE(page->isVisible()) << what;
        }
    }
}

// The desktop's own opener, where nothing can open a web page: Qt's
// offscreen platform opens no links.
TEST_F(ContactPageTest, WithNoBrowserTheDesktopOpenerMakesEachLinkSaySo)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "a real desktop would open the pages";
    // Removes the fake from SetUp, so its lists say nothing here and the test reads the messages
    // and Qt's warning instead.
    setLinkOpener(nullptr);
    UserSettingsSupport *page = showInWindow(1000);
    QWidget *body = content(page);
    for (const char *name : {"siteLogo", "privacyPolicyButton", "termsButton"}) {
        WarningCatcher warnings;
        snacks.clear();
        body->findChild<QAbstractButton *>(name)->click();
        EXPECT_TRUE(waitUntil([&] { return !snacks.isEmpty(); })) << name;
        EXPECT_EQ(snacks, QStringList{"Unable to open the website"}) << name;
        EXPECT_TRUE(WarningCatcher::saw(QStringLiteral("openUrl"))) << name << ": the platform was asked";
    }

    // A link that is no address is refused before the platform is asked.
    for (const QUrl &url : {QUrl(), QUrl(QStringLiteral("no address")), QUrl(QStringLiteral("http://[::1"))}) {
        // The three are an empty, a relative and a malformed URL. Each is tried on the opener
        // directly and through openLink, and the absence of the openUrl warning shows that neither
        // passed it on.
        WarningCatcher warnings;
        EXPECT_FALSE(linkOpener().open(url)) << url.toString().toStdString();
        EXPECT_FALSE(runTask(openLink(url))) << url.toString().toStdString();
        EXPECT_FALSE(WarningCatcher::saw(QStringLiteral("openUrl"))) << url.toString().toStdString();
    }
}

} // namespace test_contact_page
