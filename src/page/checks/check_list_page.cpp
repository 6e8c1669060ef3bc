/*
 * Sets up the shared post list for checks: checkKind() supplies the texts, the permission rule and
 * the editor factory, and the constructor adds the backend call that fetches them.
 */
#include "page/checks/check_list_page.h"

#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/page_opener.h"

namespace trevalo {

namespace {

PostListKind checkKind()
{
    // The title is a function, so it is read in the language of the moment. Passing std::nullopt
    // to the editor opens it for a new check.
    return {
        .pageName = QStringLiteral("checkListPage"),
        .addButtonName = QStringLiteral("addCheckButton"),
        .plural = [] { return S::current().checksSectionLabel(); },
        // Checks are recorded by their own user only.
        .mayAdd = [](const User &listed) { return listed.userUsername.value_or(QString()) == currentUserName(); },
        .newEditor = [](const User &) { return pages::checkPage(std::nullopt); },
        .loading = "Loading checks",
        .searching = "Searching checks",
        .reloading = "Reloading checks",
        .adding = "Adding a check",
        .gone = "the check list is gone",
        .searchCaretAtEnd = false,
    };
}

} // namespace

CheckListPage::CheckListPage(User user, QWidget *parent)
    : TypedPostListPage<Check>(std::move(user), checkKind(), &WordpressConnection::wpGetChecksUser, parent)
{
}

} // namespace trevalo
