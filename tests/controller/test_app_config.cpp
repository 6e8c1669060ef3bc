#include "controller/app_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace test_app_config {

using namespace trevalo;

namespace {

// Where a settings file is put, relative to a throw-away root holding the
// home folder (home/) and the configuration folder (config/).
struct ConfigPlace {
    const char *name;
    bool configHomeSet; // XDG_CONFIG_HOME names config/; else only HOME is set
    const char *file;
    bool read;
};

void PrintTo(const ConfigPlace &place, std::ostream *out)
{
    *out << place.file;
}

// The real folder lookup (not Qt's test folders), with HOME and
// XDG_CONFIG_HOME pointed into a throw-away root; all put back afterwards.
class AppConfigFile : public ::testing::TestWithParam<ConfigPlace> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        for (const char *name : {"HOME", "XDG_CONFIG_HOME"})
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        testMode_ = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(false);
        // The program's names (a test process has its own).
        organization_ = QCoreApplication::organizationName();
        application_ = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("TreValo"));
        QCoreApplication::setApplicationName(QStringLiteral("TreValo"));
        qputenv("HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
        if (GetParam().configHomeSet)
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath(QStringLiteral("config"))));
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    void TearDown() override
    {
        for (const Saved &var : saved_) {
            if (var.set)
                qputenv(var.name, var.value);
            else
                qunsetenv(var.name);
        }
        QStandardPaths::setTestModeEnabled(testMode_);
        QCoreApplication::setOrganizationName(organization_);
        QCoreApplication::setApplicationName(application_);
    }

    void writeFile(const QString &relative, const QByteArray &text)
    {
        const QString path = root_.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    QTemporaryDir root_;

private:
    struct Saved {
        const char *name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
    bool testMode_ = false;
    QString organization_;
    QString application_;
};

TEST_P(AppConfigFile, ReadsTheFileOnlyOneFolderBelowTheConfigurationFolder)
{
    const ConfigPlace &place = GetParam();
    const QString file = QString::fromLatin1(place.file);
    writeFile(file, "backendBaseUrl=https://coach.example.org/api/\n");

    const AppConfig config = readAppConfig();
    const QString expected =
        place.read ? QStringLiteral("https://coach.example.org/api") : QStringLiteral("http://127.0.0.1:8787");
    EXPECT_EQ(config.backendBaseUrl, expected);
    EXPECT_EQ(config.translationServiceUrl, expected + QStringLiteral("/translate"));
    EXPECT_EQ(appConfigPath() == root_.filePath(file), place.read) << appConfigPath().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Places, AppConfigFile,
    ::testing::Values(
        // The documented place: $XDG_CONFIG_HOME/TreValo/trevalo.conf.
        ConfigPlace{"ConfigHome", true, "config/TreValo/trevalo.conf", true},
        // Without XDG_CONFIG_HOME: ~/.config/TreValo/trevalo.conf.
        ConfigPlace{"HomeDotConfig", false, "home/.config/TreValo/trevalo.conf", true},
        // The organisation/application folder pair is not looked in.
        ConfigPlace{"NestedFolderIgnored", true, "config/TreValo/TreValo/trevalo.conf", false}),
    [](const ::testing::TestParamInfo<ConfigPlace> &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_app_config
