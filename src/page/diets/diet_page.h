#pragma once

#include "model/diet.h"
#include "model/user.h"
#include "widget/post/post_editor_parts.h"

#include <QPointer>
#include <QStringList>

#include <optional>

namespace trevalo {

class DietMealsView;
class DraggableSheet;

// Shows a diet and, for whoever may, creates or edits it: title, type,
// description, the nutrient totals and its meals. Its author edits it when
// also its recipient or a trainer. A new diet (none given) is written for
// `user` (none: the signed-in user) and opens in edit mode. Edits stay on a
// copy until a save succeeds; a discard returns to the version last saved.
class DietPage : public PostEditorPage {
    Q_OBJECT
public:
    explicit DietPage(std::optional<Diet> diet = std::nullopt, std::optional<User> user = std::nullopt,
                      QWidget *parent = nullptr);

    // The working copy.
    const Diet &diet() const { return diet_; }
    // The stored type values the drop-down offers, in order.
    const QStringList &typeKeys() const { return typeKeys_; }

    using PostEditorPage::typeError;
    using PostEditorPage::typeField;
    DietMealsView *meals() const { return meals_; }
    // The diet's nutrient totals as shown now.
    QWidget *totals() const { return totals_; }
    // The author and recipient row.
    using PostEditorPage::header;
    // The recipient's picture that opens the member picker (edit mode, when shown).
    using PostEditorPage::recipientPicker;

    // The member picker; the picked user becomes the recipient.
    using PostEditorPage::pickRecipient;
    DraggableSheet *showTutorial() override;

protected:
    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;
    Post &workingPost() override { return diet_; }
    std::shared_ptr<const Post> sharedPost() const override { return std::make_shared<const Diet>(diet_); }
    int authoredCount() const override;
    void typeChosen(const QString &key) override;

private:
    QWidget *buildForm();
    void loadData();
    void loadFields();
    void updateTotals();

    std::optional<Diet> opened_;
    std::optional<Diet> lastSaved_;
    std::optional<User> recipient_;
    Diet diet_;
    // Taken once, so the labels stay in the language of the page's creation.
    const QStringList typeKeys_;

    QWidget *totalsHost_ = nullptr;
    QPointer<QWidget> totals_;
    DietMealsView *meals_ = nullptr;
};

} // namespace trevalo
