#pragma once

#include "widget/kit/page_scaffold.h"

#include <QPointer>

class QScrollArea;

namespace trevalo {

// How to reach the service: its web site, the contact and social tiles and
// the policy pages. Two columns when the window is wider than 800, one
// otherwise; the layout follows the window as it is resized.
class UserSettingsSupport : public PageScaffold {
    Q_OBJECT
public:
    explicit UserSettingsSupport(QWidget *parent = nullptr);

    // The privacy-policy and terms-and-conditions buttons, one above the other.
    static QWidget *privacyButtons(QWidget *parent);

    bool isWideLayout() const { return wide_; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Follows the top-level window this page is in now.
    void watchWindow();
    // Builds the body again when the window width crosses the limit.
    void updateLayout(int windowWidth);
    void build();
    QWidget *wideContent();
    QWidget *narrowContent();

    QScrollArea *scroller_;
    QPointer<QWidget> window_;
    bool wide_ = false;
};

} // namespace trevalo
