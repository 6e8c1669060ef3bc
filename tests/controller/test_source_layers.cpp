// The sources keep the layers the README describes: includes point down,
// and every wait for a signal goes through the program's one waiter.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace test_source_layers {

namespace {

// The folders of src/, from low to high.
const std::map<QString, int> &floors()
{
    static const std::map<QString, int> floors{
        {QStringLiteral("generated"), 0}, {QStringLiteral("model"), 0},  {QStringLiteral("api"), 0},
        {QStringLiteral("controller"), 1}, {QStringLiteral("providers"), 2}, {QStringLiteral("styles"), 3},
        {QStringLiteral("widget"), 4},    {QStringLiteral("routes"), 5},    {QStringLiteral("page"), 5},
    };
    return floors;
}

// The includes that point up on purpose: the backend client reads the
// process-wide state and waits with the signal waiter, widgets reach the
// navigator and the page opener, the navigator's table builds the pages,
// and the message accessor fills in the store addresses of the
// configuration.
bool allowedUpward(const QString &from, const QString &to, const QString &header)
{
    static const std::set<std::pair<QString, QString>> folders{
        {QStringLiteral("api"), QStringLiteral("controller")},
        {QStringLiteral("widget"), QStringLiteral("routes")},
        {QStringLiteral("routes"), QStringLiteral("page")},
    };
    if (folders.contains({from, to}))
        return true;
    return from == u"generated" && header == u"controller/app_config.h";
}

// Every source file below src/ (or another top folder), with its path from
// the project's root.
std::vector<std::pair<QString, QString>> sources(const char *top)
{
    std::vector<std::pair<QString, QString>> out;
    const QString root = QStringLiteral(TREVALO_SOURCE_DIR "/");
    QDirIterator it(root + QLatin1String(top), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out.emplace_back(path.mid(root.size()), QString::fromUtf8(file.readAll()));
    }
    return out;
}

} // namespace

TEST(SourceLayers, IncludesPointDown)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"(([a-z_]+)/[^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList upward;
    const auto files = sources("src");
    ASSERT_FALSE(files.empty());
    for (const auto &[path, text] : files) {
        const QString from = path.section(u'/', 1, 1);
        const auto fromFloor = floors().find(from);
        if (fromFloor == floors().end())
            continue;
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const auto toFloor = floors().find(match.captured(2));
            if (toFloor != floors().end() && toFloor->second > fromFloor->second &&
                !allowedUpward(from, match.captured(2), match.captured(1)))
                upward << path + QStringLiteral(" -> ") + match.captured(1);
        }
    }
    EXPECT_TRUE(upward.isEmpty()) << upward.join(u'\n').toStdString();
}

// QCoro's signal and reply waiters resume through the sender or within its
// emission; the program waits with nextSignal (controller/signal_waiter.h).
TEST(SourceLayers, SignalsAreAwaitedWithTheProgramsOwnWaiter)
{
    static const QRegularExpression other(
        QStringLiteral(R"(\bqCoro\s*\(|#\s*include\s*<QCoro/QCoro(Signal|NetworkReply|Timer)>)"));
    QStringList found;
    for (const char *top : {"src", "server"}) {
        for (const auto &[path, text] : sources(top)) {
            if (const QRegularExpressionMatch match = other.match(text); match.hasMatch())
                found << path + QStringLiteral(": ") + match.captured(0);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace test_source_layers
