// What the real program maps on a real X display: its window draws without
// an OpenGL driver, Qt Quick or the web engine, and its first video player
// brings in the engine, still without an OpenGL driver.
#include "atspi/atspi_session.h"
#include "generated/l10n.h"
#include "server/server_fixture.h"
#include "support/fake_video_player.h"
#include "support/recording_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace test_mapped_libraries {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const char *const kVideoId = "dQw4w9WgXcQ";
// The fake player's background.
const QRgb kPlayerColour = qRgb(0x1b, 0x4f, 0x8a);

// What the paths of an OpenGL driver and of what loads it hold. The dispatch
// libraries of glvnd (libGLX.so.0, libOpenGL.so.0, libEGL.so.1,
// libGLdispatch) are linked by QtGui itself and load no driver.
const QStringList kGlDriver = {
    QStringLiteral("/libGLX_mesa"), QStringLiteral("/libEGL_mesa"),      QStringLiteral("/libLLVM"),
    QStringLiteral("_dri.so"),      QStringLiteral("/libgallium"),       QStringLiteral("/libglapi"),
    QStringLiteral("/libxcb-glx"),  QStringLiteral("/xcbglintegrations/"),
};
const QStringList kWebEngine = {QStringLiteral("/libQt6WebEngine")};
const QStringList kQuick = {QStringLiteral("/libQt6Quick")};

// The files a process maps, each once.
QStringList mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf(" /");
        if (path >= 0)
            files.insert(QString::fromUtf8(line.mid(path + 1)));
    }
    QStringList sorted(files.begin(), files.end());
    sorted.sort();
    return sorted;
}

// The mapped files whose paths hold one of the names.
QStringList matching(const QStringList &files, const QStringList &names)
{
    QStringList found;
    for (const QString &file : files) {
        if (std::any_of(names.begin(), names.end(), [&](const QString &name) { return file.contains(name); }))
            found << file;
    }
    return found;
}

} // namespace

class MappedLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.setDefaultReply({.status = 200, .body = kFakePlayer, .contentType = "text/html; charset=utf-8"});
        ASSERT_TRUE(screen.start(1280, 900)) << screen.error().toStdString();
        blank = screen.grab();
        ASSERT_TRUE(backend.start()) << "the stand-in did not start: " << backend.output().toStdString();
        // The program runs as root here, where Chromium's sandbox cannot start.
        program.addEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        program.addSetting(QStringLiteral("videoEmbedBaseUrl"), service.baseUrl() + QStringLiteral("/embed/"));
        program.addSetting(QStringLiteral("trainingTutorialVideoId"), QString::fromLatin1(kVideoId));
        // Under AddressSanitizer the engine's own (uninstrumented) code
        // deletes objects by a type of another size; elsewhere this is unread.
        const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
        program.addEnvironment(QStringLiteral("ASAN_OPTIONS"),
                               sanitizer + (sanitizer.isEmpty() ? "" : ":") + "new_delete_type_mismatch=0");
        ASSERT_TRUE(program.start(screen, backend.baseUrl())) << program.error().toStdString();
    }

    // The files it maps now.
    QStringList mapped() const { return mappedFiles(program.processId()); }

    // Waits for the condition; false as soon as the program ends or its
    // players give up the engine for their still (things are absent then).
    bool comes(const std::function<bool()> &condition)
    {
        return waitUntil([&] { return condition() || stopped(); }) && !stopped() && condition();
    }

    // Waits for a visible thing of this role and name in the program.
    bool shows(const QString &role, const QString &name)
    {
        return comes([&] { return !findVisible(app, role, name).isNull(); });
    }

    // Waits for a visible thing of this role and name in the program and
    // presses it; false when it does not come or does not act.
    bool press(const QString &role, const QString &name)
    {
        AtspiNode node;
        return comes([&] {
            node = findVisible(app, role, name);
            return !node.isNull();
        }) && node.doAction(QStringLiteral("Press"));
    }

    // Whether the fake player's server was asked for this target (its start).
    bool asked(const QByteArray &target) const
    {
        return std::any_of(service.requests().begin(), service.requests().end(),
                           [&](const RecordingServer::Recorded &r) { return r.target.startsWith(target); });
    }
    // How many player pages it was asked for.
    int embedRequests() const
    {
        return int(std::count_if(service.requests().begin(), service.requests().end(),
                                 [](const RecordingServer::Recorded &r) { return r.target.startsWith("/embed/"); }));
    }

    // The program ended, or its players gave up the engine for their still.
    bool stopped()
    {
        const QByteArray output = program.output();
        return !program.running() || output.contains("show their still instead") ||
               output.contains("shows its still instead");
    }

    // Empty once the fake player's colour shows in the middle of this place
    // on the screen (within the time limit); else what is there.
    QString playerMissing(const QRect &place)
    {
        QRgb colour = 0;
        if (comes([&] {
                const QImage now = screen.grab();
                colour = now.isNull() ? 0 : now.pixel(place.center());
                return nearColour(colour, kPlayerColour);
            }))
            return {};
        return QStringLiteral("no player drawn at %1: #%2 in its middle")
            .arg(rectText(place))
            .arg(colour & 0xffffff, 6, 16, QLatin1Char('0'));
    }

    // What the program shows and printed, for messages.
    std::string seen()
    {
        return ("\nThe window reads:\n" + describe(app) + "\nIt printed:\n" + QString::fromUtf8(program.output()))
            .toStdString();
    }

    QTemporaryDir data;
    VirtualScreen screen;
    // The screen before the program starts.
    QImage blank;
    ServerProcess backend{data.filePath(QStringLiteral("data"))};
    RecordingServer service;
    ProgramUnderTest program;
    // Its application: its window and the dialogs over it.
    AtspiNode app;
};

TEST_F(MappedLibraries, WindowAndVideoPlayerDrawWithoutAnOpenGlDriver)
{
    const S &s = S::current();
    const AtspiNode frame = program.frame();
    ASSERT_FALSE(frame.isNull()) << program.error().toStdString();
    app = program.application();

    // Its first frame: the sign-in form is there and drawn where the window is.
    ASSERT_TRUE(shows(QStringLiteral("push button"), s.buttonSignIn())) << seen();
    const QRect window = frame.extents();
    ASSERT_TRUE(waitUntil([&] {
        const QImage now = screen.grab();
        return !now.isNull() && now.copy(window) != blank.copy(window);
    })) << "nothing drawn at " << rectText(window).toStdString();
    QStringList files = mapped();
    ASSERT_FALSE(matching(files, {QStringLiteral("/libqxcb.so")}).isEmpty())
        << "not on the xcb platform, or its maps unread:\n" << files.join(u'\n').toStdString();
    EXPECT_EQ(matching(files, kGlDriver), QStringList()) << "an OpenGL driver at start";
    EXPECT_EQ(matching(files, kWebEngine), QStringList()) << "the web engine at start";
    EXPECT_EQ(matching(files, kQuick), QStringList()) << "Qt Quick at start";

    // Signed in as the demo customer.
    AtspiNode user, password;
    ASSERT_TRUE(comes([&] {
        user = findVisible(app, QStringLiteral("text"), s.textfieldUserOrMailLabel());
        password = findVisible(app, QStringLiteral("text"), s.textfieldPasswordLabel());
        return !user.isNull() && !password.isNull();
    })) << seen();
    ASSERT_TRUE(user.setText(backend.setting(QStringLiteral("demo/customer_username"))));
    ASSERT_TRUE(password.setText(backend.setting(QStringLiteral("demo/customer_password"))));
    ASSERT_TRUE(press(QStringLiteral("push button"), s.buttonSignIn())) << seen();
    ASSERT_TRUE(shows(QStringLiteral("push button"), s.todayLabel())) << "not signed in" << seen();

    // A new training's editor; its help opens the tutorial with its video
    // (by itself for a first-time author).
    ASSERT_TRUE(press(QStringLiteral("push button"), s.trainingsSectionLabel())) << seen();
    ASSERT_TRUE(press(QStringLiteral("push button"), s.buttonAdd())) << seen();
    ASSERT_TRUE(shows(QStringLiteral("push button"), s.tutorialTitle())) << "no editor" << seen();
    const auto player = [&] { return findVisible(app, QStringLiteral("animation"), s.videoSectionLabel()); };
    if (!waitUntil([&] { return !player().isNull() || stopped(); }, 3000)) {
        ASSERT_TRUE(press(QStringLiteral("push button"), s.tutorialTitle())) << seen();
    }
    ASSERT_TRUE(comes([&] { return !player().isNull(); })) << "no video player" << seen();

    // The engine runs: it loads the player's page and maps no OpenGL driver.
    ASSERT_TRUE(comes([&] { return asked("/embed/"); }))
        << "the player's page was never asked for" << seen();
    EXPECT_TRUE(asked(QByteArray("/embed/") + kVideoId + '?'));
    files = mapped();
    EXPECT_FALSE(matching(files, {QStringLiteral("/libQt6WebEngineCore")}).isEmpty()) << "no web engine mapped";
    EXPECT_EQ(matching(files, kGlDriver), QStringList()) << "an OpenGL driver with the web engine";
    EXPECT_FALSE(program.output().contains("initialized from a plugin")) << "the engine's context request logged";
    // Ready, the player shows what the engine draws (until then its still
    // covers it): the fake player's colour in its middle, within the window.
    QString missing = playerMissing(player().extents().intersected(frame.extents()));
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString() << seen();
    // Playing, it is paused when a page goes over it; that page has a ready
    // player of its own.
    ASSERT_TRUE(press(QStringLiteral("push button"), s.buttonExpand())) << seen();
    ASSERT_TRUE(comes([&] { return asked("/command?func=pauseVideo"); }))
        << "the player was not paused under the full page" << seen();
    ASSERT_TRUE(shows(QStringLiteral("panel"), s.tutorialTitle())) << "no full page" << seen();
    EXPECT_TRUE(comes([&] { return embedRequests() >= 2; })) << seen();
    missing = playerMissing(player().extents().intersected(frame.extents()));
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString() << seen();
    EXPECT_EQ(matching(mapped(), kGlDriver), QStringList()) << "an OpenGL driver with the players ready";

    // Back, the tutorial's player plays on; then the tutorial and the
    // editor closed, and the program goes on.
    ASSERT_TRUE(press(QStringLiteral("push button"), s.buttonBack())) << seen();
    EXPECT_TRUE(comes([&] { return asked("/command?func=playVideo"); })) << seen();
    AtspiNode close;
    ASSERT_TRUE(comes([&] {
        // The tutorial's own Close, the first after its title.
        bool inSheet = false;
        close = {};
        walkVisible(app, [&](const AtspiVisit &visit) {
            inSheet = inSheet || (visit.name == s.tutorialTitle() && visit.role == QStringLiteral("label"));
            if (inSheet && visit.role == QStringLiteral("push button") && visit.name == s.buttonClose())
                close = visit.node;
            return close.isNull();
        });
        return !close.isNull();
    })) << seen();
    ASSERT_TRUE(close.doAction(QStringLiteral("Press")));
    ASSERT_TRUE(comes([&] { return player().isNull(); })) << "the tutorial stays" << seen();
    // The editor is left without its new training.
    ASSERT_TRUE(press(QStringLiteral("push button"), s.buttonBack())) << seen();
    ASSERT_TRUE(press(QStringLiteral("push button"), s.actionNo())) << seen();
    ASSERT_TRUE(comes([&] { return findVisible(app, QStringLiteral("push button"), s.tutorialTitle()).isNull(); }))
        << "the editor stays" << seen();
    ASSERT_TRUE(press(QStringLiteral("push button"), s.todayLabel())) << seen();
    EXPECT_TRUE(comes([&] {
        return !findVisible(app, QStringLiteral("label"), s.homePageCurrentTrainingLabel()).isNull();
    })) << "no Today page" << seen();
    EXPECT_TRUE(program.running()) << seen();
    EXPECT_EQ(matching(mapped(), kGlDriver), QStringList()) << "an OpenGL driver after the players";
}

} // namespace test_mapped_libraries
