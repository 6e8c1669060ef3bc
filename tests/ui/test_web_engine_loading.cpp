#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The web engine is large: the program's start leaves it out, and the first
// video player brings it in.
namespace test_web_engine_loading {

TEST(WebEngineLoading, StartUpLeavesItOutAndTheFirstPlayerLoadsIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.path() + u'/' + QString::fromLatin1(name));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TREVALO_WEB_ENGINE_PROBE_PATH), {});
    ASSERT_TRUE(probe.waitForFinished(60000)) << probe.readAllStandardError().toStdString();
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_TRUE(out.contains("after-start 0\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("after-player 1\n")) << out.toStdString();
}

} // namespace test_web_engine_loading
