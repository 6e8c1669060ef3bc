// Sharing a text: the mailto: link and the dialog's two ways out.

#include "widget/kit/share_dialog.h"

#include "controller/link_opener.h"
#include "generated/intl/messages_all.h"
#include "ui/frame_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

#include <map>

namespace test_share_dialog {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The subject and body a mail program reads from the link.
std::map<QString, QString> readMailto(const QUrl &link)
{
    // Works on the encoded bytes, where an & or = that belongs to a value is still %26 or %3D.
    // Decoding first would cut a subject such as "A & B = C?" into two pairs.
    std::map<QString, QString> fields;
    const QByteArray encoded = link.toEncoded();
    const qsizetype start = encoded.indexOf('?');
    if (start < 0)
        return fields;
    for (const QByteArray &pair : encoded.mid(start + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // fromPercentEncoding leaves a + as it is, so a link that wrote blanks as + would come
        // back with plus signs and fail the comparison.
        QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1));
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        fields[QString::fromLatin1(pair.left(equals))] = value;
    }
    return fields;
}

// One text to send. The name ends up in the test's name, where GoogleTest takes letters, digits
// and underscores but no blanks.
struct MailCase {
    const char *name;
    QString subject;
    QString body;
};

// GoogleTest finds this function through the argument's namespace and prints the parameter with
// it; without it a failure would show the struct as raw bytes.
void PrintTo(const MailCase &c, std::ostream *out)
{
    *out << c.name;
}

class MailtoLink : public ::testing::TestWithParam<MailCase> {};

TEST_P(MailtoLink, CarriesTheSubjectAndTextUnchanged)
{
    const MailCase &c = GetParam();
    const QUrl link = mailtoLink(c.subject, c.body);
    ASSERT_TRUE(link.isValid()) << link.errorString().toStdString();
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    const QByteArray encoded = link.toEncoded();
    // Nothing that a mail program would read as a separator or a blank.
    const QByteArray query = encoded.mid(encoded.indexOf('?') + 1);
    // readMailto takes everything after the ? and would not notice a raw #, which starts the
    // fragment of a URL, so the encoded bytes are searched on their own.
    for (const char c : {'#', '+', ' ', '\n', '\r'})
        EXPECT_FALSE(query.contains(c)) << "raw " << int(c) << " in " << encoded.toStdString();
    // The one & left is the separator between subject and body. In the Separators case the & of
    // the subject and the & of the body must both have become %26.
    EXPECT_EQ(query.count('&'), 1) << encoded.toStdString();
    // The Empty case expects both keys too, each with an empty value.
    const std::map<QString, QString> expected = {{QStringLiteral("subject"), c.subject},
                                                 {QStringLiteral("body"), c.body}};
    EXPECT_EQ(readMailto(link), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MailtoLink,
    ::testing::Values(
        MailCase{"Plain", QStringLiteral("ana invites you"), QStringLiteral("Join us")},
        MailCase{"Separators", QStringLiteral("A & B = C?"), QStringLiteral("x=1&y=2#top?z")},
        MailCase{"PlusAndPercent", QStringLiteral("1+1"), QStringLiteral("100% +34 600")},
        MailCase{"EmojiAndLines", QString::fromUtf8("Únete 💪"),
                 QString::fromUtf8("📲 Download the App:\n\n🤖 Android: https://x.example/a?id=1&b=2\n\n🍎 iOS: #top")},
        MailCase{"Empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<MailCase> &info) { return std::string(info.param.name); });

TEST(MailtoLinkLines, AreWrittenAsCarriageReturnLineFeed)
{
    // A lone \n and a ready \r\n must both come out as a single %0D%0A; the second must not grow
    // into %0D%0D%0A.
    const QByteArray encoded = mailtoLink(QStringLiteral("s"), QStringLiteral("a\nb\r\nc")).toEncoded();
    EXPECT_TRUE(encoded.endsWith("&body=a%0D%0Ab%0D%0Ac")) << encoded.toStdString();
}

// Keeps the addresses given to open and reports success, so no mail program starts. canOpen
// answers with can, whatever the address, and has no co_await, so its answer is there at once.
class RecordingOpener final : public LinkOpener {
public:
    std::vector<QUrl> opened;
    bool can = true;
    QCoro::Task<bool> canOpen(QUrl) override { co_return can; }
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
};

class ShareDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }
    void SetUp() override
    {
        intl::resetMessagesForTests();
        setLinkOpener(opener);
        window.resize(480, 640);
        window.show();
    }
    void TearDown() override
    {
        // The opener and the share service are set for the whole process and would leak into the
        // next test. Dialogs waiting on deleteLater are then deleted by hand, since no event loop
        // runs between tests, and while window, their parent, still exists.
        setLinkOpener(nullptr);
        setShareService(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shares through the real service and returns the dialog it opened.
    ShareDialog *share()
    {
        // The dialog is looked up without waiting, so shareText has to open it at once as a child
        // of window. A function that returns a value cannot use ASSERT, so callers check for null
        // themselves.
        shareText(&window, shared);
        ShareDialog *dialog = window.findChild<ShareDialog *>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // The text mixes characters with a meaning in a URL (&, #, +, ?, =) with line breaks and an
    // emoji, so the email test covers the escaping from dialog to link.
    SharedText shared{QStringLiteral("Invite your friends"), QStringLiteral("ana invites you"),
                      QString::fromUtf8("Hi & welcome #1 +\n\n📲 https://x.example/?a=1&b=2")};
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    QWidget window;
};

TEST_F(ShareDialogTest, ShowsTheTitleSubjectAndTextAsPlainText)
{
    // A QLabel left on its automatic format would show this in bold while text() still returned
    // the tags, hence the check of textFormat() as well.
    shared.subject = QStringLiteral("<b>ana</b>");
    ShareDialog *dialog = share();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->title(), shared.title);
    auto *subject = dialog->findChild<QLabel *>(QStringLiteral("shareSubject"));
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("shareText"));
    ASSERT_TRUE(subject && text);
    EXPECT_EQ(subject->text(), shared.subject);
    EXPECT_EQ(subject->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), shared.text);
    EXPECT_EQ(dialog->copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(dialog->mailButton()->text(), QStringLiteral("Email"));
}

TEST_F(ShareDialogTest, CopyPutsTheTextOnTheClipboardAndCloses)
{
    // Emptied first, so that a text left from earlier cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    // The QPointer turns null when the dialog is destroyed, which is how the test sees that it
    // closed and was not just hidden.
    QPointer<ShareDialog> dialog = share();
    ASSERT_TRUE(dialog);
    dialog->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shared.text);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    EXPECT_TRUE(opener->opened.empty());
}

TEST_F(ShareDialogTest, EmailOpensTheMailtoLinkAndCloses)
{
    QPointer<ShareDialog> dialog = share();
    ASSERT_TRUE(dialog);
    dialog->mailButton()->click();
    // Waits for both effects together, so the order in which the link opens and the dialog goes
    // does not matter.
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.empty() && dialog.isNull(); }));
    ASSERT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(opener->opened.front(), mailtoLink(shared.subject, shared.text));
    const std::map<QString, QString> expected = {{QStringLiteral("subject"), shared.subject},
                                                 {QStringLiteral("body"), shared.text}};
    EXPECT_EQ(readMailto(opener->opened.front()), expected);
}

} // namespace

} // namespace test_share_dialog
