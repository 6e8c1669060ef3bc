#pragma once

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "model/json.h"
#include "routes/navigator.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "ui/frame_support.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace trevalo::testing {

// A page of posts numbered from `first` and titled "<titleWord> <number>",
// each with `fields` besides, and the pagination the backend sends.
inline QByteArray postsPageReply(int first, int count, Json total, Json page, Json totalPages,
                                 const std::string &titleWord, const Json &fields = Json::object())
{
    Json posts = Json::array();
    for (int i = 0; i < count; ++i) {
        Json post = Json::object();
        post["post_id"] = first + i;
        post["post_title"] = titleWord + " " + std::to_string(first + i);
        for (const auto &[key, value] : fields.items())
            post[key] = value;
        posts.push_back(post);
    }
    Json body = Json::object();
    body["posts"] = posts;
    body["pagination"] = Json{{"total", total}, {"page", page}, {"per_page", 10}, {"total_pages", totalPages}};
    return QByteArray::fromStdString(body.dump());
}

inline User named(const char *name, const char *coach = nullptr, const char *status = nullptr,
                  const char *accountType = nullptr)
{
    User user;
    user.userUsername = QString::fromUtf8(name);
    if (coach)
        user.userPersonalTrainerName = QString::fromUtf8(coach);
    if (status)
        user.userStatusPersonalTrainer = QString::fromUtf8(status);
    if (accountType)
        user.userAccountType = QString::fromUtf8(accountType);
    return user;
}

template <typename Page>
QList<qint64> idsOf(const Page *page)
{
    QList<qint64> ids;
    for (const auto &post : page->list()->items())
        ids << post.postId.value_or(-1);
    return ids;
}

template <typename Page>
bool showsText(const Page *page, const QString &text)
{
    for (const QLabel *label : page->template findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == text)
            return true;
    }
    return false;
}

// A post list page test against a recording backend: English, the token
// "tok-1", and a navigator over a blank first page.
class PostListHarness : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        intl::resetMessagesForTests();
        savedConfig_ = appConfig();
        AppConfig config = savedConfig_;
        config.backendBaseUrl = server.baseUrl();
        setAppConfig(config);
        globalToken = QStringLiteral("tok-1");
        navigator.resize(900, 700);
        navigator.show();
        navigator.push(new QWidget);
    }

    void TearDown() override
    {
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // Every pushed route completes once its page is gone.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(pushed_.begin(), pushed_.end(), [](const auto &task) { return task.isReady(); });
        }));
        setAppConfig(savedConfig_);
        globalToken.clear();
        globalCurrentUser = User();
    }

    // Pushes the list of `user` and waits for its first load.
    template <typename Page>
    Page *open(const User &user)
    {
        auto *page = new Page(user);
        pushed_.emplace_back(navigator.push(page));
        waitSettled(page);
        return page;
    }

    // Waits until no load runs and the check the list queued after its last
    // page (which may load the next one) leaves it so.
    template <typename Page>
    void waitSettled(const Page *page)
    {
        ASSERT_TRUE(waitUntil([&] {
            if (!idle(page))
                return false;
            QCoreApplication::sendPostedEvents(page->list(), QEvent::MetaCall);
            return idle(page);
        }));
    }

    template <typename Page>
    static bool idle(const Page *page)
    {
        return !page->list()->isLoading() && !page->list()->isLoadingMore();
    }

    template <typename Page>
    void waitIdle(const Page *page)
    {
        ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    }

    template <typename Page>
    static void applySearch(Page *page, const QString &text)
    {
        page->search()->start();
        page->search()->field()->setText(text);
        page->search()->apply();
    }

    RecordingServer server;
    Navigator navigator;
    std::vector<QCoro::Task<QVariant>> pushed_;

private:
    AppConfig savedConfig_;
};

} // namespace trevalo::testing
