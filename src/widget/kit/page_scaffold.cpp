/*
 * Builds a page from a title bar over a body, and makes the icon buttons and floating buttons that
 * pages use. The title comes from a function that is called again on a language change, so the bar
 * follows the language without being rebuilt. The back arrow accepts the dialog when the page
 * stands in one and otherwise asks the navigator to pop; whether it shows is worked out at each
 * show event. A floating button has no layout: an event filter on its host moves it back into the
 * corner.
 */
#include "widget/kit/page_scaffold.h"

#include "controller/detached.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/reading_margins.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

PageScaffold::PageScaffold(std::function<QString()> title, QWidget *body, QWidget *parent)
    : QWidget(parent), title_(std::move(title)), body_(body)
{
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setMinimumHeight(56);
    bar_ = new QHBoxLayout(titleBar);
    setReadingMargins(bar_, 4, 4, 8, 4);
    bar_->setSpacing(6);

    back_ = new QToolButton(titleBar);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setIcon(themedIcon(QStringLiteral("arrow_back")));
    back_->setIconSize(QSize(24, 24));
    back_->setAutoRaise(true);
    back_->setCursor(Qt::PointingHandCursor);
    nameIconButton(back_, &S::buttonBack);
    connect(back_, &QToolButton::clicked, this, &PageScaffold::goBack);
    bar_->addWidget(back_);

    titleLabel_ = new ElidedLabel(title_ ? title_() : QString(), titleBar);
    titleLabel_->setObjectName(QStringLiteral("titleBarTitle"));
    // The stretch hands the title the width left over, which pushes actions added later to the end
    // of the bar.
    bar_->addWidget(titleLabel_, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar);
    column->addWidget(body_, 1);
}

QString PageScaffold::title() const
{
    return titleLabel_->text();
}

void PageScaffold::addAction(QWidget *action)
{
    bar_->addWidget(action);
}

void PageScaffold::updateTitle()
{
    titleLabel_->setText(title_ ? title_() : QString());
}

void PageScaffold::setTitleWidget(QWidget *widget)
{
    if (widget == titleWidget_)
        return;
    // The old widget leaves the layout and is hidden but stays a child of the title bar, so it can
    // be set again later, as TitleSearch does with its field.
    if (titleWidget_) {
        bar_->removeWidget(titleWidget_);
        titleWidget_->hide();
    }
    titleWidget_ = widget;
    if (widget) {
        // setParent hides a widget that it moves to a new parent, so show() has to come after it.
        widget->setParent(titleLabel_->parentWidget());
        bar_->insertWidget(bar_->indexOf(titleLabel_), widget, 1);
        widget->show();
    }
    titleLabel_->setVisible(!widget);
}

bool PageScaffold::canGoBack() const
{
    if (qobject_cast<QDialog *>(window()))
        return true;
    const Navigator *navigator = Navigator::of(this);
    // A scaffold that is only part of a page never equals the navigator's current page, so the
    // page set for it is compared instead. Once that page is deleted the QPointer is null and the
    // scaffold itself counts again.
    const QWidget *page = navigatorPage_ ? navigatorPage_.data() : this;
    return navigator && navigator->canPop() && navigator->currentPage() == page;
}

void PageScaffold::goBack()
{
    // The dialog is looked for first, in the same order as in canGoBack(), so the arrow does what
    // its visibility promised.
    if (auto *dialog = qobject_cast<QDialog *>(window())) {
        dialog->accept();
        return;
    }
    if (Navigator *navigator = Navigator::of(this))
        startDetached(navigator->maybePop(), "Going back");
}

void PageScaffold::showEvent(QShowEvent *event)
{
    // Both the window and the navigator depend on where the page has been placed, so the
    // constructor would be too early to ask.
    back_->setVisible(canGoBack());
    QWidget::showEvent(event);
}

void PageScaffold::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        updateTitle();
    QWidget::changeEvent(event);
}

QToolButton *titleBarButton(const QString &icon, const QString &objectName, Message action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    nameIconButton(button, action);
    return button;
}

namespace {

// Keeps a floating button in its host's bottom corner at the end of the
// line: the right in a left-to-right layout, the left in a right-to-left one.
class CornerKeeper : public QObject {
public:
    // The button needs its parent before this runs, as the parent is watched and measured at once.
    // The keeper is the button's child and goes away with it.
    explicit CornerKeeper(QWidget *button) : QObject(button), button_(button)
    {
        button->parentWidget()->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == button_->parentWidget() &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
             event->type() == QEvent::LayoutDirectionChange))
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        constexpr int kMargin = 16;
        const QWidget *host = button_->parentWidget();
        // In a host 400 wide, a button of 56 gets x = 400 - 56 - 16 = 328, or 16 in a
        // right-to-left layout.
        const int x = host->isRightToLeft() ? kMargin : host->width() - button_->width() - kMargin;
        button_->move(x, host->height() - button_->height() - kMargin);
        // Lifts the button over siblings that were added to the host after it.
        button_->raise();
    }

    QWidget *button_;
};

} // namespace

QPushButton *floatingActionButton(QWidget *host, const QString &icon, const QString &objectName)
{
    constexpr int kSize = 56;
    auto *button = new QPushButton(host);
    button->setObjectName(objectName);
    button->setProperty(style::kVariant, "fab");
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(kSize, kSize);
    button->setCursor(Qt::PointingHandCursor);
    // Comes after setFixedSize, because the keeper places the button at once and reckons with its
    // size.
    new CornerKeeper(button);
    return button;
}

} // namespace trevalo
