/*
 * Sets the generic post list up for trainings: trainingKind gathers the page's names, texts, add
 * permission and editor factory, and the constructor passes them on with the connection call that
 * fetches a user's trainings.
 */
#include "page/trainings/training_list_page.h"

#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/page_opener.h"

namespace trevalo {

namespace {

PostListKind trainingKind()
{
    // The lambdas read the language and globalCurrentUser when they are called, so a change after
    // construction still counts.
    return {
        .pageName = QStringLiteral("trainingListPage"),
        .addButtonName = QStringLiteral("addTrainingButton"),
        .plural = [] { return S::current().trainingsSectionLabel(); },
        .mayAdd = [](const User &listed) { return TrainingListPage::canAddFor(listed, globalCurrentUser); },
        .newEditor = [](const User &listed) { return pages::trainingPage(std::nullopt, listed); },
        .loading = "Loading trainings",
        .searching = "Searching trainings",
        .reloading = "Reloading trainings",
        .adding = "Adding a training",
        .gone = "the training list is gone",
        .emptyTextPx = 18,
    };
}

} // namespace

TrainingListPage::TrainingListPage(User user, QWidget *parent)
    : TypedPostListPage<Training>(std::move(user), trainingKind(), &WordpressConnection::wpGetTrainingsUser, parent)
{
}

} // namespace trevalo
