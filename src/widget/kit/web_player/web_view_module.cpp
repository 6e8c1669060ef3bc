// The web view engine on Qt WebEngine, built as a module of its own so the
// program maps the engine's libraries only when the first view is made.
#include "widget/kit/web_view_engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cerrno>
#include <optional>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trevalo {

namespace {

bool sandboxTurnedOff()
{
    const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    return (!disabled.isEmpty() && disabled != "0") || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

// Chromium's sandbox needs new user namespaces when it does not run as
// root; where they are refused it aborts the whole process, so ask first.
bool userNamespacesWork()
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The engine describes its shared OpenGL context when it starts, if its
// category logs: with software drawing there is no such context, and the
// description would read through a null one. The category stays off
// whatever the logging rules say.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void keepContextLogOff(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, false);
    }
}

// Around the engine's start, with the first view: it asks the platform
// whether OpenGL runs on threads, which on X11 loads the OpenGL driver
// (Mesa, LLVM) for good though nothing here draws with it. The platform
// reads once, at that first question, that it has no OpenGL; the variable
// is put back after, so programs started later (the browser) never see it.
// (The engine logs later that it found no OpenGL surface: as it should.)
class EngineStart {
public:
    EngineStart()
    {
        if (!qEnvironmentVariableIsSet(kVariable)) {
            qputenv(kVariable, "none");
            set_ = true;
        }
    }
    ~EngineStart()
    {
        if (set_)
            qunsetenv(kVariable);
    }
    EngineStart(const EngineStart &) = delete;
    EngineStart &operator=(const EngineStart &) = delete;

private:
    static constexpr const char *kVariable = "QT_XCB_GL_INTEGRATION";
    bool set_ = false;
};

QString helperProcessPath()
{
    const QString set = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (!set.isEmpty())
        return set;
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
}

// A page that passes its own console lines to its owner and that nothing
// navigates away: links open no window and no other page.
class HostPage final : public QWebEnginePage {
public:
    HostPage(QUrl base, WebViewEvents events, QObject *parent)
        : QWebEnginePage(parent), base_(std::move(base)), events_(std::move(events))
    {
        settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!ok)
                fail(QStringLiteral("the page did not load"));
        });
        connect(this, &QWebEnginePage::renderProcessTerminated, this,
                [this](RenderProcessTerminationStatus status, int code) {
                    if (status != NormalTerminationStatus)
                        fail(QStringLiteral("the page's renderer ended (status %1, code %2)").arg(int(status)).arg(code));
                });
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &sourceId) override
    {
        if (QUrl(sourceId) == base_ && events_.message)
            events_.message(message);
    }

    bool acceptNavigationRequest(const QUrl &, NavigationType type, bool isMainFrame) override
    {
        return !isMainFrame || type == NavigationTypeTyped || type == NavigationTypeOther;
    }

private:
    void fail(const QString &reason)
    {
        if (failed_ || !events_.failure)
            return;
        failed_ = true;
        events_.failure(reason);
    }

    QUrl base_;
    WebViewEvents events_;
    bool failed_ = false;
};

} // namespace

class WebViewModule final : public QObject, public WebViewEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TREVALO_WEB_VIEW_ENGINE_IID)
    Q_INTERFACES(trevalo::WebViewEngine)

public:
    WebViewModule()
    {
        // The views draw with Qt Quick's software renderer and the engine
        // composites in software: no OpenGL context, driver or shared
        // context is made, at start or later, and the window keeps its
        // plain surface. This must be said before the first view exists.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        previousFilter = QLoggingCategory::installFilter(keepContextLogOff);
    }

    QString unavailableReason() const override
    {
        const QFileInfo helper(helperProcessPath());
        if (!helper.isExecutable())
            return QStringLiteral("the web engine's helper process is missing (%1)").arg(helper.filePath());
        // Chromium ends the whole process when its sandbox cannot start.
        if (!sandboxTurnedOff()) {
            if (geteuid() == 0)
                return QStringLiteral("the web engine's sandbox does not run as root");
            if (!userNamespacesWork())
                return QStringLiteral("the web engine's sandbox cannot start here (user namespaces are refused)");
        }
        return {};
    }

    QWidget *createView(const QString &html, const QUrl &base, WebViewEvents events, QWidget *parent) override
    {
        std::optional<EngineStart> start;
        if (!started_) {
            started_ = true;
            start.emplace();
        }
        auto *view = new QWebEngineView(parent);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        auto *page = new HostPage(base, std::move(events), view);
        view->setPage(page);
        page->setHtml(html, base);
        // Pages go before the engine's profile does.
        connect(qApp, &QCoreApplication::aboutToQuit, view, [view] { delete view; });
        return view;
    }

    void runScript(QWidget *view, const QString &script) override
    {
        if (auto *web = qobject_cast<QWebEngineView *>(view); web && web->page())
            web->page()->runJavaScript(script);
    }

private:
    bool started_ = false;
};

} // namespace trevalo

#include "web_view_module.moc"
