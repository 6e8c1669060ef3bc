#include "controller/link_opener.h"

#include "controller/detached.h"
#include "controller/post_services.h"
#include "controller/signal_waiter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <optional>

namespace trevalo {

namespace {

// How long the desktop's scheme query may take before it is stopped.
constexpr std::chrono::milliseconds kQueryLimit = std::chrono::seconds(3);

// Runs a short query program to its end: its standard output when it exits
// normally with 0 within the limit, else nothing (not there, failed, hung and
// stopped). The process belongs to the application, so it ends with it
// should the application end first.
QCoro::Task<std::optional<QByteArray>> queryOutput(QString program, QStringList arguments,
                                                   std::chrono::milliseconds limit)
{
    QPointer<QProcess> process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    QTimer::singleShot(limit, process.data(), [p = process.data()] { p->kill(); });
    process->start(QIODevice::ReadOnly);
    // Every change of state until it has stopped; a start that failed stops
    // it at once or with the next event. The state is read again after each
    // wait, so changes that came together are not missed.
    while (process && process->state() != QProcess::NotRunning)
        co_await nextSignal(process.data(), &QProcess::stateChanged);
    if (!process)
        co_return std::nullopt;
    const bool succeeded = process->error() == QProcess::UnknownError &&
                           process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    QByteArray output = process->readAllStandardOutput();
    process->deleteLater();
    if (!succeeded)
        co_return std::nullopt;
    co_return output;
}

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
        const QStringList arguments{QStringLiteral("query"), QStringLiteral("default"),
                                    QStringLiteral("x-scheme-handler/") + scheme};
        const std::optional<QByteArray> handler =
            co_await queryOutput(QStringLiteral("xdg-mime"), arguments, kQueryLimit);
        co_return handler && !handler->trimmed().isEmpty();
    }

    bool open(const QUrl &url) override
    {
        return url.isValid() && !url.isEmpty() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url);
    }
};

QCoro::Task<void> openOrSay(QUrl url, QString failure)
{
    const bool opened = co_await openLink(url);
    if (!opened)
        showCustomSnackBar(failure);
}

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
    const bool openable = co_await opener->canOpen(url);
    if (!openable)
        co_return false;
    co_return opener->open(url);
}

void openLinkOrSay(QUrl url, QString failure)
{
    startDetached(openOrSay(std::move(url), std::move(failure)), "opening a link");
}

} // namespace trevalo
