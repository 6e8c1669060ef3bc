#pragma once

#include "model/post.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/paged_list.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QToolButton;

namespace trevalo {

class SocialFilterSheet;

// The community feed: everyone's recent trainings, diets and checks, fifty
// to a page in server order, private ones left out, as post cards in 1 to 3
// columns. Pages load until at least ten posts are shown and then as the
// list nears its end. The title bar searches, and a filter sheet picks the
// post types and the official account's posts only.
class SocialPage : public PageScaffold {
    Q_OBJECT
public:
    using FeedList = PagedList<std::shared_ptr<const Post>>;

    static constexpr int kPageSize = 50;
    static constexpr int kMinimumShown = 10;
    static const QString &officialUser();

    // What a page of the feed is asked with.
    struct Query {
        QStringList types;
        std::optional<QString> search;
        std::optional<QString> user;
        bool operator==(const Query &) const = default;
    };
    // The query of the choices: the selected types in the order trainings,
    // diets, checks; the search text as typed while searching; the official
    // account while only its posts are wanted.
    static Query feedQuery(const QList<bool> &selectedTypes, bool searching, const QString &searchText,
                           bool onlyOfficial);
    // One column per whole 400 pixels of the window, 1 to 3.
    static int columns(int windowWidth);

    explicit SocialPage(QWidget *parent = nullptr);

    FeedList *list() const { return list_; }
    TitleSearch *search() const { return search_; }
    QToolButton *filterButton() const { return filter_; }

    const QList<bool> &selectedTypes() const { return selectedTypes_; }
    bool showOnlyOfficial() const { return onlyOfficial_; }
    // The choices take effect at the next reload.
    void setTypeSelected(int index, bool selected);
    void setShowOnlyOfficial(bool only);
    void restoreFilters();
    // The query a reload would send now.
    Query currentQuery() const;
    // The query the shown pages were asked with.
    const Query &listedQuery() const { return listed_; }

    // Page 1 again with the current choices; completes once it is shown.
    QCoro::Task<> reloadPosts();
    // Opens the filter sheet over the window; null without a window.
    SocialFilterSheet *filterDialog();

Q_SIGNALS:
    // The filter choices changed (the sheet redraws from them).
    void filtersChanged();

private:
    static QCoro::Task<FeedList::Page> fetchFeed(QPointer<SocialPage> self, int page);

    FeedList *list_ = nullptr;
    TitleSearch *search_ = nullptr;
    QToolButton *filter_ = nullptr;
    QList<bool> selectedTypes_{true, true, true};
    bool onlyOfficial_ = false;
    Query listed_;
    int loadSerial_ = 0;
};

} // namespace trevalo
