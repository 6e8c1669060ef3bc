/*
 * Edits a training or a diet through a form over the working copy plan_; PlanKind supplies what
 * differs between the two as member and function pointers. open() builds the form, loads the plan,
 * fills the fields from it and sets the mode, in that order, because each step uses what the one
 * before prepared. A chosen type goes into the plan at once, while title and description are read
 * from their fields on submit. A successful save is kept in lastSaved_, the version that a discard
 * then returns to.
 */
#include "widget/post/plan_editor_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "model/diet.h"
#include "model/training.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/numbered_pages.h"
#include "widget/post/tutorial_widget.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

namespace trevalo {

// The base takes the section from kind before kind is moved into kind_, and typeKeys_ reads kind_,
// so it has to stay declared after it.
template <typename T>
PlanEditorPage<T>::PlanEditorPage(PlanKind<T> kind, std::optional<T> plan, std::optional<User> recipient,
                                  QWidget *parent)
    : PostEditorPage([section = kind.section] { return (S::current().*section)(); }, kind.prefix, parent),
      kind_(std::move(kind)), opened_(std::move(plan)), recipient_(std::move(recipient)),
      typeKeys_(kind_.types().keys())
{
}

// Reaches the virtual addPages(), which is why the derived constructor has to call it: during this
// class's own constructor the override would not be in place yet.
template <typename T>
void PlanEditorPage<T>::open()
{
    const QString prefix = kind_.prefix;
    setObjectName(opened_ ? prefix + QLatin1String("Page")
                          : QLatin1String("new") + prefix.left(1).toUpper() + prefix.mid(1) + QLatin1String("Page"));
    setForm(buildForm());
    loadData();
    loadFields();
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

template <typename T>
QWidget *PlanEditorPage<T>::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(partName("Form"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    addPlanFields(column, form, kind_.typeCaption, kind_.types);
    // Has to be set before loadFields(), which reloads the pages through this pointer.
    pages_ = addPages(column, form);
    column->addSpacing(8);

    addDatesHost(column, form);
    return form;
}

template <typename T>
void PlanEditorPage<T>::loadData()
{
    const User &me = globalCurrentUser;
    isTrainer_ = me.isTrainer();
    if (!opened_) {
        canEdit_ = true;
        isNew_ = true;
        plan_ = kind_.blank(newPostFields(me, recipient_ ? *recipient_ : me));
    } else {
        // The last saved version takes precedence over the one the page was opened with. Copying
        // it keeps later edits out of the version a discard needs.
        const T &source = lastSaved_ ? *lastSaved_ : *opened_;
        canEdit_ = authorMayEdit(source, me, true);
        plan_ = kind_.copy(source);
    }
}

template <typename T>
void PlanEditorPage<T>::loadFields()
{
    title_->setText(plan_.postTitle.value_or(QString()));
    description_->setText(plan_.description.value_or(QString()));

    fillTypes((plan_.*kind_.type).value_or(QString()));

    setFieldError(title_, titleError_, QString());
    setFieldError(type_, typeError_, QString());
    pages_->reload();
    rebuildHeader();
    updateDates(kind_.dates);
}

template <typename T>
void PlanEditorPage<T>::typeChosen(const QString &key)
{
    plan_.*kind_.type = key;
}

template <typename T>
void PlanEditorPage<T>::applyEditing(bool editing)
{
    applyFieldEditing(editing);
    pages_->setEditing(editing);
    rebuildMenu();
    rebuildHeader();
}

template <typename T>
bool PlanEditorPage<T>::validateForm()
{
    const S &s = S::current();
    // Each check runs before the results are combined, so all wrong fields are marked at once;
    // chaining the calls with && would stop at the first.
    const bool titleOk = validateTitle((s.*kind_.titleError)());
    const bool typeOk = !(plan_.*kind_.type).value_or(QString()).isEmpty();
    setFieldError(type_, typeError_, typeOk ? QString() : (s.*kind_.typeError)());
    const bool pagesOk = pages_->validate();
    return titleOk && typeOk && pagesOk;
}

template <typename T>
QCoro::Task<bool> PlanEditorPage<T>::submitChanges()
{
    plan_.postTitle = title_->text();
    plan_.description = description_->text();
    // The page may be closed during the save, so what the wait needs sits in locals, and members
    // are touched again only if self still exists.
    const T sending = plan_;
    const bool isNew = isNew_;
    const auto copy = kind_.copy;
    QPointer<PlanEditorPage> self(this);
    QCoro::Task<bool> saving = savePostDB(sending, isNew);
    const bool saved = co_await std::move(saving);
    if (saved && self)
        lastSaved_ = copy(sending);
    co_return saved;
}

template <typename T>
void PlanEditorPage<T>::discardChanges()
{
    // A new plan keeps what was written; it has nothing stored to return to.
    if (isNew_)
        return;
    plan_ = T();
    loadData();
    loadFields();
}

template <typename T>
DraggableSheet *PlanEditorPage<T>::showTutorial()
{
    return showTutorialWidget(this, (S::current().*kind_.tutorial)(), appConfig().*kind_.tutorialVideo);
}

template <typename T>
int PlanEditorPage<T>::authoredCount() const
{
    // A user without a stored count has 0.
    return int((globalCurrentUser.*kind_.authored).value_or(0));
}

// The member functions are defined in this source file, so each plan type needs its instantiation
// here; without it a use elsewhere would not link.
template class PlanEditorPage<Training>;
template class PlanEditorPage<Diet>;

} // namespace trevalo
