#include "page/checks/check_list_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "widget/post_list_card.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

namespace trevalo {

namespace {

constexpr int kColumnWidth = 400;
constexpr int kMaxColumns = 3;
constexpr int kNearEndPx = 100;

using Page = PagedList<Check>::Page;

// A whole number of the pagination, sent as a number or as its text.
qint64 wholeNumber(const Json &pagination, const char *key)
{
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

QString userName(const User &user)
{
    return user.userUsername.value_or(QString());
}

} // namespace

struct CheckListPage::TitleState {
    QPointer<PagedListCore> list;
};

int CheckListPage::columns(int windowWidth)
{
    return qBound(1, windowWidth / kColumnWidth, kMaxColumns);
}

CheckListPage::CheckListPage(User user, QWidget *parent)
    : CheckListPage(std::move(user), std::make_shared<TitleState>(), parent)
{
}

CheckListPage::CheckListPage(User user, std::shared_ptr<TitleState> title, QWidget *parent)
    : PageScaffold(
          [title] {
              const qint64 total = title->list ? title->list->total() : 0;
              return S::current().checksSectionLabel() + QStringLiteral(" (") + QString::number(total) + u')';
          },
          new QWidget, parent),
      user_(std::move(user)), title_(std::move(title))
{
    setObjectName(QStringLiteral("checkListPage"));
    ownList_ = userName(user_) == currentUserName();

    PagedListCore::Options options;
    options.nearEndPx = kNearEndPx;
    // A failed page keeps what was shown and the paging that goes with it.
    options.emptyOnFirstPageFailure = false;
    options.stopOnNextPageFailure = false;
    options.endText = [] { return S::current().noMorePosts(); };
    options.emptyText = [] {
        const S &s = S::current();
        return s.messageRecordsEmpty(s.checksSectionLabel().toLower());
    };
    QPointer<CheckListPage> self(this);
    auto fetchPage = [self](int page) { return fetch(self, page); };
    auto cards = [self](const Check &check, QWidget *parent) -> QWidget * {
        std::function<void()> onUpdate = [self] {
            if (self)
                startDetached(self->reload(), "Reloading checks");
        };
        return new PostCard(std::make_shared<const Check>(check), std::move(onUpdate), parent);
    };
    list_ = new PagedList<Check>(fetchPage, cards, PagedListLayout{&CheckListPage::columns, 0, 4}, options, body());
    title_->list = list_;
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(8, 8, 8, 0);
    column->addWidget(list_);
    connect(list_, &PagedListCore::pageShown, this, &PageScaffold::updateTitle);

    search_ = new TitleSearch(this);
    addAction(search_->actions());
    connect(search_, &TitleSearch::applied, this, [this] { startDetached(reload(), "Searching checks"); });
    list_->addReloadAction(this, [self] {
        if (self)
            startDetached(self->reload(), "Reloading checks");
    });

    // Checks are recorded by their own user only.
    if (ownList_) {
        add_ = floatingActionButton(body(), QStringLiteral("add"), QStringLiteral("addCheckButton"));
        connect(add_, &QPushButton::clicked, this, [this] { startDetached(addCheck(), "Adding a check"); });
    }

    startDetached(reload(), "Loading checks");
}

QCoro::Task<Page> CheckListPage::fetch(QPointer<CheckListPage> self, int page)
{
    if (!self)
        throw std::runtime_error("the check list is gone");
    const QString name = userName(self->user_);
    // Page 1 takes the search applied last; the next pages keep the search
    // of the page 1 they follow.
    const bool first = page == 1;
    const int serial = first ? ++self->firstPageSerial_ : self->firstPageSerial_;
    const QString search = first ? self->search_->appliedText() : self->listedSearch_;

    WordpressConnection client(backendBaseUrl());
    PostPage<Check> reply = co_await client.wpGetChecksUser(name, page, search);
    const qint64 total = wholeNumber(reply.pagination, "total");
    const qint64 shownPage = wholeNumber(reply.pagination, "page");
    const qint64 totalPages = wholeNumber(reply.pagination, "total_pages");
    if (first && self && serial == self->firstPageSerial_)
        self->listedSearch_ = search;
    Page result;
    result.items = std::move(reply.posts);
    result.hasMore = shownPage < totalPages;
    // The count of the title comes from page 1 only.
    if (first)
        result.total = total;
    co_return result;
}

QCoro::Task<> CheckListPage::reload()
{
    co_await list_->reload();
}

QCoro::Task<> CheckListPage::addCheck()
{
    QPointer<CheckListPage> self(this);
    QPointer<Navigator> navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QWidget *editor = pages::checkPage(std::nullopt);
    co_await navigator->push(editor);
    if (self)
        co_await self->reload();
}

} // namespace trevalo
