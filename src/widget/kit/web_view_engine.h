#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace trevalo {

// What a web view tells its owner. Both may be called after the owner's
// widget is gone only if the view outlives it, which it never does: views
// are children of their owner.
struct WebViewEvents {
    // A line the page's own script logged (console.info and the like);
    // lines from frames inside it never arrive here.
    std::function<void(const QString &line)> message;
    // The page cannot go on (it did not load, or its renderer ended).
    std::function<void(const QString &reason)> failure;
};

// Web pages inside the window. The engine behind it is large, so it lives in
// a module that is loaded when the first view is wanted, never at start-up.
class WebViewEngine {
public:
    virtual ~WebViewEngine() = default;
    // Empty when views can be made in this process; else why not, in a line.
    virtual QString unavailableReason() const = 0;
    // A view showing html as if it came from base. Media may play without a
    // click. Deleting the view stops whatever plays and frees its page.
    virtual QWidget *createView(const QString &html, const QUrl &base, WebViewEvents events, QWidget *parent) = 0;
    // Runs a script in the view's page; nothing once the page is gone.
    virtual void runScript(QWidget *view, const QString &script) = 0;
};

} // namespace trevalo

#define TREVALO_WEB_VIEW_ENGINE_IID "app.trevalo.WebViewEngine/1"
Q_DECLARE_INTERFACE(trevalo::WebViewEngine, TREVALO_WEB_VIEW_ENGINE_IID)
