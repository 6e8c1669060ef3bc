#include "controller/link_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>

#include <QCoro/QCoroProcess>

namespace trevalo {

namespace {

// QDesktopServices hands the link to the desktop's opener. Web links are
// left to the opening itself, which says whether a browser took them;
// other schemes need a program registered for them.
class DesktopLinkOpener final : public LinkOpener {
public:
    QCoro::Task<bool> canOpen(QUrl url) override
    {
        if (!url.isValid() || url.scheme().isEmpty())
            co_return false;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            co_return true;
        static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
        if (!plain.match(scheme).hasMatch())
            co_return false;
        QProcess query;
        query.setProgram(QStringLiteral("xdg-mime"));
        query.setArguments({QStringLiteral("query"), QStringLiteral("default"),
                            QStringLiteral("x-scheme-handler/") + scheme});
        auto process = qCoro(query);
        if (!co_await process.start(QIODevice::ReadOnly) || !co_await process.waitForFinished(3000))
            co_return false;
        co_return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
            !query.readAllStandardOutput().trimmed().isEmpty();
    }

    bool open(const QUrl &url) override
    {
        return url.isValid() && !url.isEmpty() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url);
    }
};

std::shared_ptr<LinkOpener> &current()
{
    static std::shared_ptr<LinkOpener> opener = std::make_shared<DesktopLinkOpener>();
    return opener;
}

} // namespace

LinkOpener &linkOpener()
{
    return *current();
}

void setLinkOpener(std::shared_ptr<LinkOpener> opener)
{
    current() = opener ? std::move(opener) : std::make_shared<DesktopLinkOpener>();
}

QCoro::Task<bool> openLink(QUrl url)
{
    // Kept alive across the wait, should it be replaced meanwhile.
    std::shared_ptr<LinkOpener> opener = current();
    if (!co_await opener->canOpen(url))
        co_return false;
    co_return opener->open(url);
}

} // namespace trevalo
