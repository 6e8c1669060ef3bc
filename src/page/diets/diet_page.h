#pragma once

#include "model/diet.h"
#include "model/user.h"
#include "widget/post/plan_editor_page.h"

#include <QPointer>

#include <optional>

namespace trevalo {

class DietMealsView;

// Shows a diet and, for whoever may, creates or edits it: title, type,
// description, the nutrient totals and its meals. Its author edits it when
// also its recipient or a trainer. A new diet (none given) is written for
// `user` (none: the signed-in user) and opens in edit mode. Edits stay on a
// copy until a save succeeds; a discard returns to the version last saved.
class DietPage : public PlanEditorPage<Diet> {
    Q_OBJECT
public:
    explicit DietPage(std::optional<Diet> diet = std::nullopt, std::optional<User> user = std::nullopt,
                      QWidget *parent = nullptr);

    // The working copy.
    const Diet &diet() const { return plan(); }
    DietMealsView *meals() const { return meals_; }
    // The diet's nutrient totals as shown now.
    QWidget *totals() const { return totals_; }

protected:
    NumberedPagesView *addPages(QVBoxLayout *column, QWidget *form) override;

private:
    void updateTotals();

    QWidget *totalsHost_ = nullptr;
    QPointer<QWidget> totals_;
    DietMealsView *meals_ = nullptr;
};

} // namespace trevalo
