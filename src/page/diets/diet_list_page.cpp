/*
 * Sets up the generic post list page for diets: dietKind() packs the texts, button names and
 * callbacks into one record, and the constructor hands it to the base together with the connection
 * method that fetches a user's diets.
 */
#include "page/diets/diet_list_page.h"

#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/page_opener.h"

namespace trevalo {

namespace {

PostListKind dietKind()
{
    // The callbacks read the language and the signed-in user when they are called, not when the
    // page is made.
    return {
        .pageName = QStringLiteral("dietListPage"),
        .addButtonName = QStringLiteral("addDietButton"),
        .plural = [] { return S::current().dietSectionLabelPlural(); },
        .mayAdd = [](const User &listed) { return DietListPage::canAddFor(listed, globalCurrentUser); },
        .newEditor = [](const User &listed) { return pages::dietPage(std::nullopt, listed); },
        .loading = "Loading diets",
        .searching = "Searching diets",
        .reloading = "Reloading diets",
        .adding = "Adding a diet",
        .gone = "the diet list is gone",
    };
}

} // namespace

DietListPage::DietListPage(User user, QWidget *parent)
    : TypedPostListPage<Diet>(std::move(user), dietKind(), &WordpressConnection::wpGetDietsUser, parent)
{
}

} // namespace trevalo
