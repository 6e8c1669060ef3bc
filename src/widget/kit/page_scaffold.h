#pragma once

#include "widget/kit/language_follower.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace trevalo {

class ElidedLabel;

// A page with a title bar: a back arrow (when there is somewhere to go
// back to), the title on one line, and room for actions at its end; the
// body fills the rest. The title is read again whenever the interface
// language changes.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    PageScaffold(std::function<QString()> title, QWidget *body, QWidget *parent = nullptr);

    QString title() const;
    QWidget *body() const { return body_; }
    QToolButton *backButton() const { return back_; }
    // Places a widget at the end of the title bar.
    void addAction(QWidget *action);
    // Reads the title again (a title that holds a count).
    void updateTitle();
    // Shows the widget in the title's place (a search field); null shows the
    // title again. The widget becomes the title bar's.
    void setTitleWidget(QWidget *widget);
    QWidget *titleWidget() const { return titleWidget_; }
    // The page on the navigator that this title bar stands for, when the
    // scaffold is only a part of it; the arrow then goes back from that page.
    void setNavigatorPage(QWidget *page) { navigatorPage_ = page; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Inside a dialog the arrow closes the dialog; on the navigator it goes back.
    void goBack();
    bool canGoBack() const;

    std::function<QString()> title_;
    QWidget *body_;
    ElidedLabel *titleLabel_;
    QWidget *titleWidget_ = nullptr;
    QToolButton *back_;
    QHBoxLayout *bar_;
    QPointer<QWidget> navigatorPage_;
};

// A title-bar action: an icon button of 24 px with the pointing cursor,
// named after its action (accessible name and tooltip) in the interface
// language.
QToolButton *titleBarButton(const QString &icon, const QString &objectName, Message action, QWidget *parent);

// A round floating action button in the bottom-right corner of host, kept
// there as host changes size.
QPushButton *floatingActionButton(QWidget *host, const QString &icon, const QString &objectName);

} // namespace trevalo
