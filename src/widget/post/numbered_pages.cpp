/*
 * Presents a list of entries as numbered tabs, each with a page that holds a name field and a
 * body. Adding, moving, removing and reloading all work alike: a hook such as appendPage() or
 * erasePage() changes the data first, then rebuild() discards the content and builds it anew from
 * pageCount(). The closures in a page can therefore keep their index, which holds until the next
 * rebuild. Typing a name goes to nameEdited() without a rebuild, so the field keeps its cursor.
 */
#include "widget/post/numbered_pages.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/scroll_wheel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace trevalo {

namespace {

// Sets `tabs` up for numbered pages ("<label> 1", "<label> 2", ...) and adds
// it with its base line to `column`.
void addNumberedTabs(QTabBar *tabs, const QString &label, int count, QVBoxLayout *column)
{
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(true);
    // The line under the tabs is drawn by the TabBaseLine added below, so the tab bar's own is
    // turned off.
    tabs->setDrawBase(false);
    leaveWheelToPage(tabs);
    for (int i = 0; i < count; ++i)
        tabs->addTab(label + u' ' + QString::number(i + 1));
    column->addWidget(tabs);
    column->addWidget(new TabBaseLine(tabs->parentWidget()));
}

// Lets `tabs` turn `pages` and shows page `show`, clamped to the pages.
void linkTabPages(QTabBar *tabs, QStackedWidget *pages, int show)
{
    QObject::connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    // Needs at least one page, or the upper bound would be -1; rebuild() calls this with a count
    // above 0. With 3 pages, a request for 5 shows page 2.
    const int shown = std::clamp(show, 0, pages->count() - 1);
    tabs->setCurrentIndex(shown);
    // Set directly as well, because the tab bar sends no signal when the index is already its
    // current one.
    pages->setCurrentIndex(shown);
}

QVBoxLayout *bareColumn(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

NumberedPagesView::NumberedPagesView(NumberedPagesKind kind, QWidget *parent)
    : QWidget(parent), kind_(std::move(kind))
{
    setObjectName(kind_.post + kind_.unit + u's');
    // Just the empty layout is made here; the content waits for the first rebuild(), for instance
    // through reload() or setEditing().
    bareColumn(this);
}

QString NumberedPagesView::partName(const char *part) const
{
    // refocus() finds a control again by its object name, so a part must keep the same name from
    // one build to the next.
    return kind_.post + kind_.unit + QLatin1String(part);
}

int NumberedPagesView::currentPage() const
{
    // With no pages, or before the first build, there are no tabs and the answer is -1; callers
    // that rebuild raise it to 0.
    return tabs_ ? tabs_->currentIndex() : -1;
}

void NumberedPagesView::setCurrentPage(int page)
{
    if (tabs_ && page >= 0 && page < tabs_->count())
        tabs_->setCurrentIndex(page);
}

void NumberedPagesView::setEditing(bool editing)
{
    editing_ = editing;
    rebuild(std::max(0, currentPage()));
}

void NumberedPagesView::reload()
{
    // The data goes first, as rebuild() reads it. The old page number means nothing in the new
    // data, so the first page is shown.
    dataReplaced();
    rebuild(0);
}

int NumberedPagesView::pagesHeight() const
{
    return pages_ ? pages_->height() : 0;
}

void NumberedPagesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild(std::max(0, currentPage()));
}

void NumberedPagesView::rebuild(int show)
{
    // The keys stay on the pages built anew: taken off the old widgets
    // first, so that Qt moves them nowhere else meanwhile.
    QString focused;
    // Kept apart from the name, since the focused widget may have none and the focus should still
    // return to the view.
    bool keys = false;
    if (QWidget *at = QApplication::focusWidget(); at && content_ && content_->isAncestorOf(at)) {
        keys = true;
        focused = at->objectName();
        at->clearFocus();
    }
    // The old widgets may be running the slot that asked for this.
    if (content_) {
        // deleteLater() leaves the old content alive until the event loop runs again; hidden and
        // out of the layout, it does not stand beside the new one meanwhile.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    // Cleared up front because not all of these are set again: without editing there is no add
    // button, and without pages no tabs. The accessors then answer null or -1.
    shown_.clear();
    tabs_ = nullptr;
    pages_ = nullptr;
    add_ = nullptr;
    const int count = pageCount();
    rebuildStarts(count);

    const QString label = (S::current().*kind_.label)();
    auto *content = new QWidget(this);
    content->setObjectName(partName("sContent"));
    QVBoxLayout *column = bareColumn(content);

    if (editing_) {
        // On the raised button's fill: in the colour of its text.
        add_ = new QPushButton(themedIcon(QStringLiteral("add"), [] { return currentTheme().scheme.primaryFixed; }),
                               (S::current().*kind_.addText)(), content);
        add_->setObjectName(kind_.post + QLatin1String("Add") + kind_.unit);
        if (kind_.addHandCursor)
            add_->setCursor(Qt::PointingHandCursor);
        connect(add_, &QPushButton::clicked, this, &NumberedPagesView::addPage);
        column->addWidget(add_);
        column->addSpacing(8);
    }

    if (count > 0) {
        tabs_ = new QTabBar(content);
        tabs_->setObjectName(partName("Tabs"));
        addNumberedTabs(tabs_, label, count, column);

        pages_ = new QStackedWidget(content);
        pages_->setObjectName(partName("Pages"));
        // Sized before the loop, since buildPage() holds a reference into shown_ that growing the
        // list could invalidate.
        shown_.resize(count);
        for (int i = 0; i < count; ++i)
            pages_->addWidget(buildPage(i, pages_));
        // The stack's size hint covers its largest page, so turning pages does not shift what lies
        // below. Pages of 120 and 200 with a least height of 150 give 200.
        pages_->setFixedHeight(std::max(leastPagesHeight(), pages_->sizeHint().height()));
        column->addWidget(pages_);
        // Linked after the tabs and pages are filled, so the tab bar's signal for its first tab
        // turns nothing.
        linkTabPages(tabs_, pages_, show);
    }

    content_ = content;
    layout()->addWidget(content);
    if (keys)
        refocus(focused);
    // Sent last, so that a listener finds the new tabs, pages and focus in place.
    Q_EMIT rebuilt();
}

void NumberedPagesView::refocus(const QString &name)
{
    // Content added to a window already on screen is not visible yet, and a hidden widget cannot
    // take the focus at once.
    content_->show();
    // The control of that name on the page shown (or above the pages), else
    // the tabs.
    const auto takes = [this](const QWidget *w) {
        // Pages share their control names, so visibility within the content picks the one on the
        // page shown. After moving the first of two pages right, its "Right" button is disabled
        // and the tabs get the focus.
        return w && w->isVisibleTo(content_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget *target = nullptr;
    const QList<QWidget *> named = name.isEmpty() ? QList<QWidget *>() : content_->findChildren<QWidget *>(name);
    for (QWidget *w : named) {
        if (takes(w)) {
            target = w;
            break;
        }
    }
    if (!target && takes(tabs_))
        target = tabs_;
    // With the last page removed outside editing controls that match, there may be no target; the
    // focus is then left unset.
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

QWidget *NumberedPagesView::buildPage(int index, QWidget *parent)
{
    const int count = pageCount();
    Shown &shown = shown_[index];

    auto *page = new QWidget(parent);
    page->setObjectName(partName("Page"));
    shown.page = page;
    QVBoxLayout *column = bareColumn(page);
    column->addSpacing(16);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto *name = new OutlinedLineEdit(page);
    name->setObjectName(partName("Name"));
    name->setLabel((S::current().*kind_.label)());
    name->setText(pageName(index));
    name->setEnabled(editing_);
    shown.name = name;
    nameRow->addWidget(name, 1);
    QLabel *nameError = fieldErrorLabel(partName("NameError"), page);
    shown.nameError = nameError;
    // textEdited reports typing but not setText(), so filling the field above does not come back
    // as a change. The error goes once the name has text; emptying the field leaves it standing.
    connect(name, &QLineEdit::textEdited, this, [this, index, name, nameError](const QString &text) {
        nameEdited(index, text);
        if (nameError->isVisible() && !text.isEmpty())
            setFieldError(name, nameError, QString());
    });
    if (editing_) {
        const auto button = [&](const char *part, const char *icon, Message action) {
            // The bytes behind the name last until flatIconButton() returns.
            return flatIconButton(partName(part).toLatin1().constData(), QLatin1String(icon), action, page);
        };
        QToolButton *left = button("Left", "arrow_back", &S::buttonMoveEarlier);
        // The outer arrows are off at the ends: with 3 pages, left at index 0 and right at index
        // 2.
        left->setEnabled(index > 0);
        connect(left, &QToolButton::clicked, this, [this, index] { movePage(index, index - 1); });
        QToolButton *right = button("Right", "arrow_forward", &S::buttonMoveLater);
        right->setEnabled(index + 1 < count);
        connect(right, &QToolButton::clicked, this, [this, index] { movePage(index, index + 1); });
        QToolButton *remove = button("Delete", "delete", &S::buttonDelete);
        connect(remove, &QToolButton::clicked, this, [this, index] { removePage(index); });
        nameRow->addWidget(left);
        nameRow->addWidget(right);
        nameRow->addWidget(remove);
    }
    column->addLayout(nameRow);
    column->addWidget(nameError);

    buildPageBody(index, column, page);
    column->addStretch(1);
    return page;
}

void NumberedPagesView::addPage()
{
    // With 2 pages the new one is named with the label and 3. The name is passed on as plain text
    // in the language of this moment.
    appendPage((S::current().*kind_.label)() + u' ' + QString::number(pageCount() + 1));
    // The new page is the one shown.
    rebuild(pageCount() - 1);
}

void NumberedPagesView::movePage(int page, int to)
{
    const int count = pageCount();
    if (page < 0 || page >= count || to < 0 || to >= count || page == to)
        return;
    // Exchanges the two pages and leaves those between in place; for the arrows, which step to a
    // neighbour, that equals a move.
    swapPages(page, to);
    rebuild(to);
}

void NumberedPagesView::removePage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    erasePage(page);
    // The page that followed moves into the gap and is shown; removing the last of 3 shows index
    // 1. Removing the sole page gives -1, which goes unused as no tabs are built.
    rebuild(std::min(page, pageCount() - 1));
}

QTabBar *NumberedPagesView::tabBar() const
{
    return tabs_;
}

QPushButton *NumberedPagesView::addButton() const
{
    return add_;
}

QWidget *NumberedPagesView::page(int page) const
{
    // Numbers count the pages of the latest build; one outside them gives null.
    return page >= 0 && page < int(shown_.size()) ? shown_[page].page.data() : nullptr;
}

OutlinedLineEdit *NumberedPagesView::nameField(int page) const
{
    return page >= 0 && page < int(shown_.size()) ? shown_[page].name.data() : nullptr;
}

QLabel *NumberedPagesView::nameError(int page) const
{
    return page >= 0 && page < int(shown_.size()) ? shown_[page].nameError.data() : nullptr;
}

} // namespace trevalo
