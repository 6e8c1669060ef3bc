// The compiler of Debian 12 (GCC 12.2) builds some coroutines that await in
// the condition of an if, while or switch wrongly: once the awaited task has
// really suspended, the resumption jumps into garbage (a coroutine with no
// local of its own, such as "if (!co_await openLink(url)) say(error);", ends
// the program; clang builds the same code right). Awaited values go into a
// named local first; this check keeps every source that way.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace test_coroutine_conditions {

namespace {

// The text with comments and string and character literals blanked, so that
// only code is searched; line breaks stay where they are.
QString codeOnly(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/')
                state = Line;
            else if (c == u'/' && next == u'*')
                state = Block;
            else if (c == u'"')
                state = String;
            else if (c == u'\'')
                state = Char;
            else
                continue;
            out[i] = u' ';
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case String:
        case Char:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out[i + 1] != u'\n')
                    out[++i] = u' ';
            } else if ((state == String && c == u'"') || (state == Char && c == u'\'')) {
                out[i] = u' ';
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

// "file:line: condition" for every condition that awaits.
QStringList awaitingConditions(const QString &file, const QString &text)
{
    static const QRegularExpression opening(QStringLiteral("\\b(if|while|switch)\\s*\\("));
    QStringList found;
    const QString code = codeOnly(text);
    for (auto it = opening.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype end = match.capturedEnd();
        for (int depth = 1; end < code.size() && depth > 0; ++end)
            depth += code[end] == u'(' ? 1 : code[end] == u')' ? -1 : 0;
        const QString condition = code.mid(match.capturedEnd(), end - match.capturedEnd() - 1);
        if (condition.contains(QLatin1String("co_await")) || condition.contains(QLatin1String("co_yield"))) {
            const qsizetype line = code.left(match.capturedStart()).count(u'\n') + 1;
            found << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(condition.simplified());
        }
    }
    return found;
}

} // namespace

TEST(CoroutineConditions, TheCheckFindsAwaitsInConditionsOnly)
{
    const QString sample = QStringLiteral(R"src(
        if (!co_await openLink(url))          // found
            co_return;
        while (ready && co_await next())      // found
            ;
        switch (co_await kind()) {}           // found
        if (ready) co_await next();           // the body awaits: fine
        const bool opened = co_await openLink(url);
        if (!opened) {}                       // fine
        // if (co_await x) in a comment is no code
        const char *text = "if (co_await x)";
    )src");
    const QStringList found = awaitingConditions(QStringLiteral("sample"), sample);
    ASSERT_EQ(found.size(), 3) << found.join(u'\n').toStdString();
    EXPECT_EQ(found[0], QStringLiteral("sample:2: !co_await openLink(url)"));
    EXPECT_TRUE(found[1].startsWith(QStringLiteral("sample:4:")));
    EXPECT_TRUE(found[2].startsWith(QStringLiteral("sample:6:")));
}

TEST(CoroutineConditions, NoSourceAwaitsInACondition)
{
    QStringList found;
    int files = 0;
    for (const char *folder : {"src", "server", "tests", "bench"}) {
        QDirIterator it(QStringLiteral(TREVALO_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("test_coroutine_conditions.cpp")))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            found << awaitingConditions(path.mid(qsizetype(sizeof(TREVALO_SOURCE_DIR))), QString::fromUtf8(file.readAll()));
            ++files;
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(found.isEmpty()) << "await into a named local first:\n" << found.join(u'\n').toStdString();
}

} // namespace test_coroutine_conditions
