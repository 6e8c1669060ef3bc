#pragma once

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "model/user.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/paged_list.h"
#include "widget/post/post_list_card.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

class QPushButton;

namespace trevalo {

// What sets one kind of post list apart.
struct PostListKind {
    QString pageName;      // the page's object name
    QString addButtonName; // the add button's object name
    // The plural of the kind: the title (with the count) and the empty text.
    std::function<QString()> plural;
    // Whether the signed-in user may add a post to the list of `listed`.
    std::function<bool(const User &listed)> mayAdd;
    // The editor of a new post for `listed`.
    std::function<QWidget *(const User &listed)> newEditor;
    // What the log says of a failed load, search, reload and add.
    const char *loading;
    const char *searching;
    const char *reloading;
    const char *adding;
    const char *gone; // the error of a fetch after the page is gone
    int emptyTextPx = 16; // the size of the text shown when there is no post
    bool searchCaretAtEnd = true; // each change of the search puts the caret at its end
};

// Whether `signedIn` may write a post for `listed`: as the same user, or as
// a trainer whom `listed` confirmed as personal trainer.
bool mayWriteFor(const User &listed, const User &signedIn);

// One user's posts of a kind, ten to a page in server order, as post cards:
// the title counts them, a search runs over them, a reload action and F5
// load page 1 again, and whoever may add gets a floating add button.
class PostListPage : public PageScaffold {
    Q_OBJECT
public:
    // One column per whole 400 pixels of the window, 1 to 3.
    static int columns(int windowWidth);

    const User &user() const { return user_; }
    bool isOwnList() const { return ownList_; }
    TitleSearch *search() const { return search_; }
    // Null when the signed-in user may not add.
    QPushButton *addButton() const { return add_; }
    // The search the shown pages were loaded with.
    const QString &listedSearch() const { return listedSearch_; }

    // Page 1 again, with the last applied search.
    QCoro::Task<> reload();

protected:
    PostListPage(User user, PostListKind kind, QWidget *parent);

    // What a page is asked with. Page 1 takes the search applied last; the
    // next pages keep the search of the page 1 they follow.
    struct Query {
        QString user;
        QString search;
        int serial = 0;
        bool first = false;
    };
    Query query(int page);
    // The reply of `asked` came: a page 1 that is still the latest sets the
    // listed search (when the page still exists). Throws when the
    // pagination is not readable.
    template <typename T>
    static typename PagedList<T>::Page takeReply(QPointer<PostListPage> self, const Query &asked,
                                                 PostPage<T> reply);

    PagedListCore::Options listOptions() const;
    // A post card whose changes reload the list.
    static QWidget *postCard(QPointer<PostListPage> self, std::shared_ptr<const Post> post, QWidget *parent);
    // Shows `list`, adds the search, the reload action and the add button,
    // and loads page 1.
    void start(PagedListCore *list);
    // Opens the editor of a new post; reloads once it is closed.
    QCoro::Task<> addPost();

    const PostListKind &kind() const { return kind_; }

private:
    struct TitleState;
    PostListPage(User user, PostListKind kind, std::shared_ptr<TitleState> title, QWidget *parent);
    static void listed(QPointer<PostListPage> self, const Query &asked);
    // Tab reaches the add button after the posts it floats over.
    void putAddAfterList();
    static qint64 wholeNumber(const Json &pagination, const char *key);

    User user_;
    PostListKind kind_;
    bool ownList_ = false;
    std::shared_ptr<TitleState> title_;
    int firstPageSerial_ = 0;
    QString listedSearch_;
    PagedListCore *list_ = nullptr;
    TitleSearch *search_ = nullptr;
    QPushButton *add_ = nullptr;
};

template <typename T>
typename PagedList<T>::Page PostListPage::takeReply(QPointer<PostListPage> self, const Query &asked,
                                                    PostPage<T> reply)
{
    const qint64 total = wholeNumber(reply.pagination, "total");
    const qint64 shownPage = wholeNumber(reply.pagination, "page");
    const qint64 totalPages = wholeNumber(reply.pagination, "total_pages");
    listed(self, asked);
    typename PagedList<T>::Page result;
    result.items = std::move(reply.posts);
    result.hasMore = shownPage < totalPages;
    // The count of the title comes from page 1 only.
    if (asked.first)
        result.total = total;
    return result;
}

// The list page of posts of type `T`, fetched page by page with `Fetch`.
template <typename T>
class TypedPostListPage : public PostListPage {
public:
    using Fetch = QCoro::Task<PostPage<T>> (WordpressConnection::*)(QString username, int page, QString search);

    PagedList<T> *list() const { return list_; }

protected:
    TypedPostListPage(User user, PostListKind kind, Fetch fetch, QWidget *parent)
        : PostListPage(std::move(user), std::move(kind), parent)
    {
        QPointer<TypedPostListPage> self(this);
        const char *gone = this->kind().gone;
        auto fetchPage = [self, fetch, gone](int page) { return fetchPostPage(self, fetch, gone, page); };
        auto cards = [self](const T &post, QWidget *parent) {
            return postCard(self.data(), std::make_shared<const T>(post), parent);
        };
        list_ = new PagedList<T>(fetchPage, cards, PagedListLayout{&PostListPage::columns, 0, 4}, listOptions(),
                                 body());
        start(list_);
    }

private:
    static QCoro::Task<typename PagedList<T>::Page> fetchPostPage(QPointer<TypedPostListPage> self, Fetch fetch,
                                                                  const char *gone, int page)
    {
        if (!self)
            throw std::runtime_error(gone);
        const Query asked = self->query(page);
        WordpressConnection client(backendBaseUrl());
        PostPage<T> reply = co_await (client.*fetch)(asked.user, page, asked.search);
        co_return takeReply<T>(self.data(), asked, std::move(reply));
    }

    PagedList<T> *list_ = nullptr;
};

} // namespace trevalo
