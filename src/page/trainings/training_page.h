#pragma once

#include "model/training.h"
#include "model/user.h"
#include "widget/post/plan_editor_page.h"

#include <optional>

namespace trevalo {

class TrainingDaysView;

// Shows a training and, for whoever may, creates or edits it: title, type,
// description and its days. Its author edits it when also its recipient or
// a trainer. A new training (none given) is written for `recipient` (none:
// the signed-in user) and opens in edit mode. Edits stay on a copy until a
// save succeeds; a discard returns to the version last saved.
class TrainingPage : public PlanEditorPage<Training> {
    Q_OBJECT
public:
    explicit TrainingPage(std::optional<Training> training, std::optional<User> recipient = std::nullopt,
                          QWidget *parent = nullptr);

    // The working copy.
    const Training &training() const { return plan(); }
    TrainingDaysView *days() const { return days_; }

protected:
    NumberedPagesView *addPages(QVBoxLayout *column, QWidget *form) override;

private:
    TrainingDaysView *days_ = nullptr;
};

} // namespace trevalo
