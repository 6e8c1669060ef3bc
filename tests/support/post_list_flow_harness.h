#pragma once

#include "controller/global_variables.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace trevalo::testing {

// A list page of type `Page` against the real stand-in backend, signed in
// as the customer.
template <typename Page>
class PostListFlowHarness : public ServerTest {
protected:
    void TearDown() override
    {
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // Every opened list's route completes once its page is gone.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(routes_.begin(), routes_.end(), [](const auto &task) { return task.isReady(); });
        }));
        ServerTest::TearDown();
    }

    // Signs in as the customer and brings the customer's posts to `posts`:
    // of the new ones the first `omega` titled "Omega <n>", the rest
    // "Kappa <n>". `stored` answers how many there are; `create` stores one.
    void seedCustomerPosts(int posts, int omega, const std::function<int()> &stored,
                           const std::function<bool(const QString &title)> &create)
    {
        signInAs(QStringLiteral("customer"));
        if (::testing::Test::HasFatalFailure())
            return;
        seeded_ = stored();
        const int seeded = seeded_;
        ASSERT_LE(seeded, posts - omega);
        for (int i = seeded; i < posts; ++i) {
            const int n = i - seeded;
            const QString title = n < omega ? QStringLiteral("Omega %1").arg(n) : QStringLiteral("Kappa %1").arg(n);
            ASSERT_TRUE(create(title));
        }
    }

    // The signed-in user's list in a window of that height; counts its
    // shown pages in pagesShown.
    Page *openList(int height)
    {
        navigator.resize(700, height);
        navigator.show();
        auto *page = new Page(globalCurrentUser);
        QObject::connect(page->list(), &PagedListCore::pageShown, page, [this] { ++pagesShown; });
        routes_.emplace_back(navigator.push(page));
        return page;
    }

    static bool idle(const Page *page) { return !page->list()->isLoading() && !page->list()->isLoadingMore(); }

    // Scrolls to the end until no page remains.
    void scrollToTheEnd(Page *page)
    {
        QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
        for (int guard = 0; page->list()->hasMore() && guard < 10; ++guard) {
            bar->setValue(bar->maximum());
            // Loaded, and the check queued after the page leaves the list idle.
            ASSERT_TRUE(waitUntil([&] {
                if (!idle(page))
                    return false;
                QCoreApplication::sendPostedEvents(page->list(), QEvent::MetaCall);
                return idle(page);
            }));
        }
    }

    static QStringList titlesOf(const Page *page)
    {
        QStringList titles;
        for (const auto &post : page->list()->items())
            titles << post.postTitle.value_or(QString());
        return titles;
    }

    static bool showsText(const Page *page, const QString &text)
    {
        for (const QLabel *label : page->template findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    Navigator navigator;
    int pagesShown = 0;
    int seeded_ = 0; // the customer's demo posts

private:
    std::vector<QCoro::Task<QVariant>> routes_;
};

} // namespace trevalo::testing
