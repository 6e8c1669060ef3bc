// The desktop's link opener with the desktop's tools replaced by small
// scripts on PATH: none at all, one that fails, one that knows no program,
// one that names a program, one that hangs. Every way ends in an answer,
// the program lives on, and nothing is left running.
#include "controller/link_opener.h"
#include "controller/post_services.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>

namespace test_link_opener {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class DesktopLinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid());
        savedPath = qgetenv("PATH");
        // Only the tools of the test: xdg-mime is whatever is written there.
        qputenv("PATH", QFile::encodeName(tools.path()));
        setLinkOpener(nullptr);
        setSnackSink([this](const QString &message) { snacks << message; });
    }
    void TearDown() override
    {
        setSnackSink({});
        qputenv("PATH", savedPath);
    }

    // An executable shell script on PATH under this name.
    void tool(const QString &name, const QByteArray &body)
    {
        QFile file(tools.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + '\n');
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const char *name) const { return tools.filePath(QLatin1String(name)); }

    QTemporaryDir tools;
    QByteArray savedPath;
    QStringList snacks;
};

const QUrl kMail(QStringLiteral("mailto:help@example.org?subject=Hola"));

} // namespace

TEST_F(DesktopLinkOpenerTest, TheSchemeQueryEndsInAnAnswerWhateverTheToolDoes)
{
    const QByteArray record = "echo \"$@\" > '" + QFile::encodeName(path("asked")) + "'\n";
    const struct Case {
        const char *what;
        QByteArray script; // empty: no tool at all
        bool canOpen;
    } cases[] = {
        {"no desktop tools at all", {}, false},
        {"a tool that fails", record + "exit 3", false},
        {"a tool that knows no program", record + "exit 0", false},
        {"a tool that is killed", record + "kill -9 $$", false},
        {"a tool that names a program", record + "echo thunderbird.desktop", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("xdg-mime"));
        QFile::remove(path("asked"));
        if (!c.script.isEmpty())
            tool(QStringLiteral("xdg-mime"), c.script);
        EXPECT_EQ(runTask(linkOpener().canOpen(kMail)), c.canOpen);
        if (!c.script.isEmpty()) {
            QFile asked(path("asked"));
            ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
            EXPECT_EQ(asked.readAll().trimmed(), "query default x-scheme-handler/mailto");
        }
    }
    // Web links need no query; links without a scheme, or with one that
    // could be read as an option, are never handed over.
    QFile::remove(path("xdg-mime"));
    EXPECT_TRUE(runTask(linkOpener().canOpen(QUrl(QStringLiteral("https://example.org")))));
    EXPECT_FALSE(runTask(linkOpener().canOpen(QUrl(QStringLiteral("no-scheme")))));
    EXPECT_FALSE(runTask(linkOpener().canOpen(QUrl(QStringLiteral("x_y:z")))));
}

// A tool that never answers is stopped after its time limit; the process is
// gone afterwards, and the link is reported as not opened.
TEST_F(DesktopLinkOpenerTest, AToolThatHangsIsStoppedAndReported)
{
    tool(QStringLiteral("xdg-mime"), "echo $$ > '" + QFile::encodeName(path("pid")) + "'\nexec /bin/sleep 600");
    openLinkOrSay(kMail, QStringLiteral("Could not open any Mail application"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 20000));
    EXPECT_EQ(snacks, QStringList{"Could not open any Mail application"});

    QFile pidFile(path("pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 10000)) << "left running";
}

// Whatever the desktop lacks, every failure reaches the user, once, and
// nothing resumes afterwards.
TEST_F(DesktopLinkOpenerTest, EveryLinkThatCannotBeOpenedIsReported)
{
    const struct Case {
        const char *what;
        QByteArray script;
        QUrl url;
    } cases[] = {
        {"mail without any desktop tool", {}, kMail},
        {"WhatsApp with a failing tool", "exit 1", QUrl(QStringLiteral("whatsapp://send?phone=%2B34600111222"))},
        {"Telegram with a program, but no way to hand it over", "echo telegram.desktop",
         QUrl(QStringLiteral("tg://resolve?domain=help_bot"))},
        {"a web page with no browser", {}, QUrl(QStringLiteral("https://example.org/terms"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("xdg-mime"));
        if (!c.script.isEmpty())
            tool(QStringLiteral("xdg-mime"), c.script);
        snacks.clear();
        openLinkOrSay(c.url, QString::fromUtf8(c.what));
        ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 10000));
        // Checks that nothing more happens.
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(snacks, QStringList{QString::fromUtf8(c.what)});
    }
}

} // namespace test_link_opener
