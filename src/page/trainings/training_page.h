#pragma once

#include "model/training.h"
#include "model/user.h"
#include "widget/post/post_editor_parts.h"

#include <QPointer>
#include <QStringList>

#include <optional>

namespace trevalo {

class DraggableSheet;
class TrainingDaysView;

// Shows a training and, for whoever may, creates or edits it: title, type,
// description and its days. Its author edits it when also its recipient or
// a trainer. A new training (none given) is written for `recipient` (none:
// the signed-in user) and opens in edit mode. Edits stay on a copy until a
// save succeeds; a discard returns to the version last saved.
class TrainingPage : public PostEditorPage {
    Q_OBJECT
public:
    explicit TrainingPage(std::optional<Training> training, std::optional<User> recipient = std::nullopt,
                          QWidget *parent = nullptr);

    // The working copy.
    const Training &training() const { return training_; }
    const QString &selectedTrainingType() const { return selectedType_; }
    // The type keys the drop-down offers, in order.
    const QStringList &typeKeys() const { return typeKeys_; }

    using PostEditorPage::typeError;
    using PostEditorPage::typeField;
    TrainingDaysView *days() const { return days_; }
    // The author and recipient header.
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
    Post &workingPost() override { return training_; }
    std::shared_ptr<const Post> sharedPost() const override { return std::make_shared<const Training>(training_); }
    int authoredCount() const override;
    void typeChosen(const QString &key) override;

private:
    QWidget *buildForm();
    void loadData();
    void loadFields();

    std::optional<Training> opened_;
    std::optional<Training> lastSaved_;
    std::optional<User> recipient_;
    Training training_;
    QString selectedType_;
    // Taken once, so the labels stay in the language of the page's creation.
    const QStringList typeKeys_;

    TrainingDaysView *days_ = nullptr;
};

} // namespace trevalo
