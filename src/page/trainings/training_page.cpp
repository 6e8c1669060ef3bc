#include "page/trainings/training_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/trainings/training_days.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/tutorial_widget.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

namespace trevalo {

TrainingPage::TrainingPage(std::optional<Training> training, std::optional<User> recipient, QWidget *parent)
    : PostEditorPage([] { return S::current().trainingSectionLabel(); }, QStringLiteral("training"), parent),
      opened_(std::move(training)), recipient_(std::move(recipient)), typeKeys_(mapGlobalTrainingType().keys())
{
    setObjectName(opened_ ? QStringLiteral("trainingPage") : QStringLiteral("newTrainingPage"));
    setForm(buildForm());
    loadData();
    loadFields();
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

QWidget *TrainingPage::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("trainingForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    addPlanFields(column, form, &S::trainingTypeLabel, mapGlobalTrainingType);

    days_ = new TrainingDaysView(training_, form);
    column->addWidget(days_);
    column->addSpacing(8);

    addDatesHost(column, form);
    return form;
}

void TrainingPage::loadData()
{
    const User &me = globalCurrentUser;
    isTrainer_ = me.isTrainer();
    if (!opened_) {
        canEdit_ = true;
        isNew_ = true;
        training_ = Training({
            .post = newPostFields(me, recipient_ ? *recipient_ : me),
            .trainingDays = std::vector<TrainingDay>{},
        });
    } else {
        const Training &source = lastSaved_ ? *lastSaved_ : *opened_;
        canEdit_ = authorMayEdit(source, me, true);
        training_ = Training::copyTraining(source);
    }
    selectedType_ = training_.trainingType.value_or(QString());
}

void TrainingPage::loadFields()
{
    title_->setText(training_.postTitle.value_or(QString()));
    description_->setText(training_.description.value_or(QString()));

    fillTypes(selectedType_);

    setFieldError(title_, titleError_, QString());
    setFieldError(type_, typeError_, QString());
    days_->reload();
    rebuildHeader();
    updateDates(EditedDate::WhenCreatedAndDiffers);
}

void TrainingPage::typeChosen(const QString &key)
{
    selectedType_ = key;
    training_.trainingType = key;
}

void TrainingPage::applyEditing(bool editing)
{
    applyFieldEditing(editing);
    days_->setEditing(editing);
    rebuildMenu();
    rebuildHeader();
}

bool TrainingPage::validateForm()
{
    const S &s = S::current();
    const bool titleOk = validateTitle(s.textfieldTrainingTitleError());
    const bool typeOk = !selectedType_.isEmpty();
    setFieldError(type_, typeError_, typeOk ? QString() : s.dropdownTrainingTypeEmpty());
    const bool daysOk = days_->validate();
    return titleOk && typeOk && daysOk;
}

QCoro::Task<bool> TrainingPage::submitChanges()
{
    training_.postTitle = title_->text();
    training_.description = description_->text();
    training_.trainingType = selectedType_;
    const Training sending = training_;
    const bool isNew = isNew_;
    QPointer<TrainingPage> self(this);
    QCoro::Task<bool> saving = savePostDB(sending, isNew);
    const bool saved = co_await std::move(saving);
    if (saved && self)
        lastSaved_ = Training::copyTraining(sending);
    co_return saved;
}

void TrainingPage::discardChanges()
{
    // A new training keeps what was written; it has nothing stored to return to.
    if (isNew_)
        return;
    training_ = Training();
    loadData();
    loadFields();
}

DraggableSheet *TrainingPage::showTutorial()
{
    return showTutorialWidget(this, S::current().tutorialCreateTraining(), appConfig().trainingTutorialVideoId);
}

int TrainingPage::authoredCount() const
{
    return globalCurrentUser.userTrainingsCount.value_or(0);
}

} // namespace trevalo
