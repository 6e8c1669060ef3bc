#pragma once

#include "api/wordpress_connection.h"
#include "controller/global_variables.h"
#include "server/server_fixture.h"
#include "support/post_editor_harness.h"
#include "support/run_task.h"

#include <optional>
#include <vector>

namespace trevalo::testing {

// An editor page test against the real stand-in backend.
class PostFlowHarness : public PostEditorHarness<ServerTest> {
protected:
    template <typename T>
    using Fetch = QCoro::Task<PostPage<T>> (WordpressConnection::*)(QString username, int page, QString search);

    // The role's posts of a kind (page 1) as the role itself reads them.
    template <typename T>
    std::vector<T> postsOf(const QString &role, Fetch<T> fetch)
    {
        const QString saved = globalToken;
        globalToken = QString::fromUtf8(tokenOf(role));
        WordpressConnection api = client();
        auto page = runTask((api.*fetch)(user(role), 1, QString()));
        globalToken = saved;
        return page.posts;
    }

    // The role's post of that title, as the role reads it.
    template <typename T>
    std::optional<T> postNamed(const QString &role, const QString &title, Fetch<T> fetch)
    {
        for (const T &post : postsOf(role, fetch))
            if (post.postTitle == title)
                return post;
        return std::nullopt;
    }
};

} // namespace trevalo::testing
