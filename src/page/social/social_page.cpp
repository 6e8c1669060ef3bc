/*
 * Fills a paged list with posts from the WordPress connection, asked for by search text and filter
 * choices. The setters store a choice and emit filtersChanged without loading. A reload makes the
 * list ask fetchFeed() for page 1, which freezes the current choices into listed_; later pages
 * reuse that query. Private posts are dropped after the download, so a page can add fewer cards
 * than the server sent posts.
 */
#include "page/social/social_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/social/social_filter_sheet.h"
#include "widget/post/post_list_card.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace trevalo {

namespace {

constexpr int kColumnWidth = 400;
constexpr int kMaxColumns = 3;
constexpr int kNearEndPx = 200;
constexpr int kCardGap = 4;

// Indexed like selectedTypes_ and the labels of the filter sheet; the three orders have to match.
const char *const kTypeNames[] = {"training", "diet", "check"};

bool isShown(const Post &post)
{
    // A post without the flag counts as public.
    return !post.isPrivate.value_or(false);
}

} // namespace

const QString &SocialPage::officialUser()
{
    static const QString name = QStringLiteral("TreValo");
    return name;
}

SocialPage::Query SocialPage::feedQuery(const QList<bool> &selectedTypes, bool searching, const QString &searchText,
                                        bool onlyOfficial)
{
    Query query;
    // Bounded by the list as well, so a short list leaves the missing types out. {true, false,
    // true} gives "training" and "check".
    for (int i = 0; i < 3 && i < selectedTypes.size(); ++i) {
        if (selectedTypes.at(i))
            query.types.append(QString::fromLatin1(kTypeNames[i]));
    }
    // Sent as typed: blanks too. An empty field asks for no search.
    if (searching && !searchText.isEmpty())
        query.search = searchText;
    if (onlyOfficial)
        query.user = officialUser();
    return query;
}

int SocialPage::columns(int windowWidth)
{
    // Whole division, then the limits: 399 gives 0 and is raised to 1, 800 gives 2, 1600 gives 4
    // and is cut to 3.
    return qBound(1, windowWidth / kColumnWidth, kMaxColumns);
}

SocialPage::SocialPage(QWidget *parent)
    : PageScaffold([] { return S::current().textRecentActivity(); }, new QWidget, parent)
{
    setObjectName(QStringLiteral("socialPage"));
    QPointer<SocialPage> self(this);

    PagedListCore::Options options;
    options.nearEndPx = kNearEndPx;
    options.minimumItems = kMinimumShown;
    options.emptyOnFirstPageFailure = true;
    options.stopOnNextPageFailure = true;
    options.endText = [] { return S::current().noMorePosts(); };
    options.emptyText = [] { return S::current().noPostsToShow(); };
    auto fetch = [self](int page) { return fetchFeed(self, page); };
    // The feed does not reload after a card's page or actions.
    auto cards = [](const std::shared_ptr<const Post> &post, QWidget *parent) -> QWidget * {
        return new PostCard(post, [] {}, parent);
    };
    list_ = new FeedList(fetch, cards, PagedListLayout{&SocialPage::columns, 0, kCardGap}, options, body());
    list_->setObjectName(QStringLiteral("socialFeed"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(8, 8, 8, 0);
    column->addWidget(list_);

    search_ = new TitleSearch(this);
    addAction(search_->actions());
    connect(search_, &TitleSearch::applied, this, [self] {
        if (self)
            startDetached(self->reloadPosts(), "Searching the feed");
    });

    filter_ = titleBarButton(QStringLiteral("filter"), QStringLiteral("filterButton"), &S::buttonFilter, this);
    connect(filter_, &QToolButton::clicked, this, [self] {
        if (self)
            self->filterDialog();
    });
    addAction(filter_);
    list_->addReloadAction(this, [self] {
        if (self)
            startDetached(self->reloadPosts(), "Reloading the feed");
    });

    // Comes last because the fetch for page 1 reads search_ through currentQuery().
    list_->startReload();
}

void SocialPage::setTypeSelected(int index, bool selected)
{
    if (index < 0 || index >= selectedTypes_.size() || selectedTypes_.at(index) == selected)
        return;
    selectedTypes_[index] = selected;
    Q_EMIT filtersChanged();
}

void SocialPage::setShowOnlyOfficial(bool only)
{
    if (onlyOfficial_ == only)
        return;
    onlyOfficial_ = only;
    Q_EMIT filtersChanged();
}

void SocialPage::restoreFilters()
{
    // The search is left alone, so a text being searched for still applies after Restore.
    selectedTypes_ = {true, true, true};
    onlyOfficial_ = false;
    Q_EMIT filtersChanged();
}

SocialPage::Query SocialPage::currentQuery() const
{
    return feedQuery(selectedTypes_, search_->isSearching(), search_->field()->text(), onlyOfficial_);
}

QCoro::Task<> SocialPage::reloadPosts()
{
    QPointer<FeedList> list(list_);
    co_await list->reload();
}

SocialFilterSheet *SocialPage::filterDialog()
{
    return SocialFilterSheet::open(this);
}

QCoro::Task<SocialPage::FeedList::Page> SocialPage::fetchFeed(QPointer<SocialPage> self, int page)
{
    if (!self)
        throw std::runtime_error("the feed is gone");
    // Page 1 takes the choices of now; the pages after it keep its query,
    // whatever changed in the sheet or the field since.
    if (page == 1) {
        self->listed_ = self->currentQuery();
        // Numbers the first-page loads. If load 4 is still waiting when a reload starts load 5, a
        // failure of load 4 finds 4 != 5 and shows no message.
        ++self->loadSerial_;
    }
    // Copies, since during the wait the page may be deleted or a reload may replace listed_.
    const Query query = self->listed_;
    const int serial = self->loadSerial_;
    const std::optional<int> number = page == 1 ? std::nullopt : std::optional<int>(page);

    std::vector<std::shared_ptr<Post>> posts;
    try {
        WordpressConnection client(backendBaseUrl());
        posts = co_await client.wpGetAllPostsWithVisibility(query.types, query.search, query.user, number);
    } catch (const std::exception &) {
        // Only the failure of the latest load is worth a word.
        if (self && serial == self->loadSerial_)
            showCustomSnackBar(S::current().messageLoadDataError());
        // Rethrown whether or not a message was shown, so the list learns of the failure too.
        throw;
    }

    FeedList::Page result;
    // Counted before private posts are dropped: 50 received with 45 shown still means more may
    // follow, while 49 received ends the feed. A total of exactly 100 costs one further, empty
    // page.
    result.hasMore = int(posts.size()) >= kPageSize;
    for (std::shared_ptr<Post> &post : posts) {
        if (isShown(*post))
            result.items.push_back(std::move(post));
    }
    co_return result;
}

} // namespace trevalo
