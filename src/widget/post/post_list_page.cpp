/*
 * Runs the page that lists one user's posts of one kind, with search, reload and, where allowed,
 * an add button. After construction, start must be given the list; it wires the parts together and
 * begins the first load. First load, search, reload action, a closed post page and a closed editor
 * all end in reload. Around a request, query describes what to ask for and listed records which
 * search the shown list belongs to, with a serial number telling old first pages from the newest.
 */
#include "widget/post/post_list_page.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/language_follower.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

namespace trevalo {

namespace {

constexpr int kColumnWidth = 400;
constexpr int kMaxColumns = 3;
constexpr int kNearEndPx = 100;

} // namespace

// True for the user's own list, and for a trainer whom the listed user names as personal trainer
// with the status "confirmed"; the name without that status isn't enough.
bool mayWriteFor(const User &listed, const User &signedIn)
{
    const QString me = signedIn.userUsername.value_or(QString());
    if (listed.userUsername.value_or(QString()) == me)
        return true;
    return signedIn.isTrainer() && listed.userPersonalTrainerName.value_or(QString()) == me &&
           listed.userStatusPersonalTrainer.value_or(QString()) == QLatin1String("confirmed");
}

// The title function goes to the base class before this page's members exist, so it can't read
// them. It shares this holder instead, which start fills; the pointer turns null if the list is
// deleted.
struct PostListPage::TitleState {
    QPointer<PagedListCore> list;
};

int PostListPage::columns(int windowWidth)
{
    // Whole columns of 400, at least 1 and at most 3: a width of 300 gives 0, raised to 1; 1000
    // gives 2; 2000 gives 5, cut to 3.
    return qBound(1, windowWidth / kColumnWidth, kMaxColumns);
}

// Delegates so that a single holder exists before the base is built and reaches both the title
// function and title_.
PostListPage::PostListPage(User user, PostListKind kind, QWidget *parent)
    : PostListPage(std::move(user), std::move(kind), std::make_shared<TitleState>(), parent)
{
}

PostListPage::PostListPage(User user, PostListKind kind, std::shared_ptr<TitleState> title, QWidget *parent)
    : PageScaffold(
          [title, plural = kind.plural] {
              // Counts 0 until start has set the list; pageShown then has the title worked out
              // again.
              const qint64 total = title->list ? title->list->total() : 0;
              return plural() + QStringLiteral(" (") + isolated(QString::number(total)) + u')';
          },
          new QWidget, parent),
      user_(std::move(user)), kind_(std::move(kind)), title_(std::move(title))
{
    setObjectName(kind_.pageName);
    // Reads user_, since the parameter has already been moved from.
    ownList_ = user_.userUsername.value_or(QString()) == currentUserName();
}

PagedListCore::Options PostListPage::listOptions() const
{
    PagedListCore::Options options;
    options.nearEndPx = kNearEndPx;
    // A failed page keeps what was shown and the paging that goes with it.
    options.emptyOnFirstPageFailure = false;
    options.stopOnNextPageFailure = false;
    // The texts are functions, so they are worked out in the language of the moment they are asked
    // for.
    options.endText = [] { return S::current().noMorePosts(); };
    options.emptyText = [plural = kind_.plural] { return S::current().messageRecordsEmpty(plural().toLower()); };
    options.emptyTextPx = kind_.emptyTextPx;
    return options;
}

QWidget *PostListPage::postCard(QPointer<PostListPage> self, std::shared_ptr<const Post> post, QWidget *parent)
{
    // The callback can outlive the page, because a pushed post page keeps a copy of it, so the
    // page is checked first.
    std::function<void()> onUpdate = [self] {
        if (self)
            startDetached(self->reload(), self->kind_.reloading);
    };
    return new PostCard(std::move(post), std::move(onUpdate), parent);
}

// Call it once, before anything else that uses the list or the search field.
void PostListPage::start(PagedListCore *list)
{
    list_ = list;
    title_->list = list_;
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(8, 8, 8, 0);
    column->addWidget(list_);
    connect(list_, &PagedListCore::pageShown, this, &PageScaffold::updateTitle);

    QPointer<PostListPage> self(this);
    search_ = new TitleSearch(this);
    search_->setCaretKeptAtEnd(kind_.searchCaretAtEnd);
    addAction(search_->actions());
    connect(search_, &TitleSearch::applied, this, [this] { startDetached(reload(), kind_.searching); });
    QToolButton *reloadButton = list_->addReloadAction(this, [self] {
        if (self)
            startDetached(self->reload(), self->kind_.reloading);
    });
    // The list scrolls by keyboard after the title bar's actions, read by
    // what it lists.
    QScrollArea *scroll = list_->scrollArea();
    QWidget::setTabOrder(reloadButton, scroll);
    followLanguage(scroll, [scroll, plural = kind_.plural] { scroll->setAccessibleName(plural()); });

    // Decided once here; without permission add_ stays null and putAddAfterList does nothing.
    if (kind_.mayAdd(user_)) {
        add_ = floatingActionButton(body(), QStringLiteral("add"), kind_.addButtonName);
        nameIconButton(add_, &S::buttonAdd);
        connect(add_, &QPushButton::clicked, this, [this] { startDetached(addPost(), kind_.adding); });
        // Each page shown may add cards at the end of the focus chain, so the button has to be
        // moved behind them again.
        connect(list_, &PagedListCore::pageShown, this, &PostListPage::putAddAfterList);
    }

    // Comes last, as a load needs list_, and query reads search_.
    startDetached(reload(), kind_.loading);
}

PostListPage::Query PostListPage::query(int page)
{
    Query asked;
    asked.user = user_.userUsername.value_or(QString());
    asked.first = page == 1;
    // Only a first page takes a new number; later pages carry the current one.
    asked.serial = asked.first ? ++firstPageSerial_ : firstPageSerial_;
    // A first page asks with what the field holds now, applied or not; the
    // pages after it keep its search, so one list never mixes two searches.
    asked.search = asked.first ? search_->field()->text().trimmed() : listedSearch_;
    return asked;
}

void PostListPage::listed(QPointer<PostListPage> self, const Query &asked)
{
    // Ignores a late answer: if the first pages for "a" and "b" were asked as 1 and 2, the answer
    // to 1 no longer matches and "b" stays the list's search.
    if (asked.first && self && asked.serial == self->firstPageSerial_)
        self->listedSearch_ = asked.search;
}

void PostListPage::putAddAfterList()
{
    if (!add_)
        return;
    QWidget *window = list_->window();
    QWidget *last = nullptr;
    // The focus chain is a ring, so the walk ends on meeting the window again, and the last match
    // is the list's final widget.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w == list_ || list_->isAncestorOf(w))
            last = w;
    }
    if (!last || last->nextInFocusChain() == add_)
        return;
    // Qt orders only widgets that take the focus: the list's last part
    // stands in the chain for a moment, so the parts made later in a card
    // (a strip's tiles) still come before the button.
    const Qt::FocusPolicy policy = last->focusPolicy();
    if (policy == Qt::NoFocus)
        last->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(last, add_);
    // Put back at once, so that a widget that takes no focus doesn't become a tab stop.
    last->setFocusPolicy(policy);
}

// Accepts 12 and " 12 "; a missing key, a fraction such as 2.5 or a text such as "12a" throws, so
// bad paging data isn't mistaken for a zero.
qint64 PostListPage::wholeNumber(const Json &pagination, const char *key)
{
    // Sent as a number or as its text.
    const auto found = pagination.find(key);
    if (found != pagination.end()) {
        if (found->is_number_integer())
            return found->get<qint64>();
        if (found->is_string()) {
            bool ok = false;
            const qint64 value = QString::fromStdString(found->get<std::string>()).trimmed().toLongLong(&ok);
            if (ok)
                return value;
        }
    }
    throw std::runtime_error(std::string("pagination \"") + key + "\" is not a whole number");
}

QCoro::Task<> PostListPage::reload()
{
    co_await list_->reload();
}

QCoro::Task<> PostListPage::addPost()
{
    // The page may be deleted while the editor is open, so it is checked again before the reload.
    QPointer<PostListPage> self(this);
    QPointer<Navigator> navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QWidget *editor = kind_.newEditor(user_);
    // Resumes when the editor closes. Its result isn't looked at, so the list is reloaded even if
    // nothing was saved.
    co_await navigator->push(editor);
    if (self)
        co_await self->reload();
}

} // namespace trevalo
