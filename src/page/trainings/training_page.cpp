/*
 * Adapts the generic plan editor to trainings: trainingKind names the texts, fields and checks to
 * use, and addPages puts the training's days into the form as numbered pages.
 */
#include "page/trainings/training_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/trainings/training_days.h"

#include <QBoxLayout>

namespace trevalo {

namespace {

PlanKind<Training> trainingKind()
{
    return {
        .prefix = QStringLiteral("training"),
        .section = &S::trainingSectionLabel,
        .typeCaption = &S::trainingTypeLabel,
        .types = mapGlobalTrainingType,
        .type = &Training::trainingType,
        .titleError = &S::textfieldTrainingTitleError,
        .typeError = &S::dropdownTrainingTypeEmpty,
        .dates = EditedDate::WhenCreatedAndDiffers,
        .tutorial = &S::tutorialCreateTraining,
        .tutorialVideo = &AppConfig::trainingTutorialVideoId,
        .authored = &User::userTrainingsCount,
        .copy = &Training::copyTraining,
        .blank = [](PostFields post) {
            return Training({.post = std::move(post), .trainingDays = std::vector<TrainingDay>{}});
        },
    };
}

} // namespace

TrainingPage::TrainingPage(std::optional<Training> training, std::optional<User> recipient, QWidget *parent)
    : PlanEditorPage(trainingKind(), std::move(training), std::move(recipient), parent)
{
    // Called here because a virtual call made from the base constructor would not yet reach this
    // class's addPages.
    open();
}

NumberedPagesView *TrainingPage::addPages(QVBoxLayout *column, QWidget *form)
{
    // The view edits the working copy behind plan() by reference, so that copy has to outlive it;
    // the form is its parent.
    days_ = new TrainingDaysView(plan(), form);
    column->addWidget(days_);
    return days_;
}

} // namespace trevalo
