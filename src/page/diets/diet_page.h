#pragma once

#include "model/diet.h"
#include "model/user.h"
#include "widget/editor_kit.h"
#include "widget/post_popup_menu.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;

namespace trevalo {

class DietMealsView;
class DraggableSheet;
class OutlinedLineEdit;
class OutlinedTextEdit;

// Shows a diet and, for whoever may, creates or edits it: title, type,
// description, the nutrient totals and its meals. Its author edits it when
// also its recipient or a trainer. A new diet (none given) is written for
// `user` (none: the signed-in user) and opens in edit mode. Edits stay on a
// copy until a save succeeds; a discard returns to the version last saved.
class DietPage : public EditorPage {
    Q_OBJECT
public:
    explicit DietPage(std::optional<Diet> diet = std::nullopt, std::optional<User> user = std::nullopt,
                      QWidget *parent = nullptr);

    // The working copy.
    const Diet &diet() const { return diet_; }
    bool canEdit() const { return canEdit_; }
    bool isNew() const { return isNew_; }
    // The stored type values the drop-down offers, in order.
    const QStringList &typeKeys() const { return typeKeys_; }

    OutlinedLineEdit *titleField() const { return title_; }
    QLabel *titleError() const { return titleError_; }
    QComboBox *typeField() const { return type_; }
    QLabel *typeError() const { return typeError_; }
    OutlinedTextEdit *descriptionField() const { return description_; }
    DietMealsView *meals() const { return meals_; }
    // The diet's nutrient totals as shown now.
    QWidget *totals() const { return totals_; }
    QToolButton *helpButton() const { return help_; }
    // The post menu of a stored diet; null while none is shown.
    PostPopupMenu *postMenu() const { return menu_; }
    // The author and recipient row.
    QWidget *header() const { return header_; }
    // The recipient's picture that opens the member picker (edit mode, when shown).
    QWidget *recipientPicker() const { return recipientPicker_; }
    // The creation and modification dates line.
    QWidget *dates() const { return dates_; }

    // The member picker; the picked user becomes the recipient.
    QCoro::Task<> pickRecipient();
    DraggableSheet *showTutorial();

protected:
    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildForm();
    void loadData();
    void loadFields();
    void rebuildHeader();
    void rebuildMenu();
    void updateDates();
    void updateTotals();
    void chooseType(int index);

    std::optional<Diet> opened_;
    std::optional<Diet> lastSaved_;
    std::optional<User> recipient_;
    Diet diet_;
    bool canEdit_ = false;
    bool isNew_ = false;
    bool isTrainer_ = false;
    bool shownOnce_ = false;
    // Taken once, so the labels stay in the language of the page's creation.
    const QStringList typeKeys_;
    const QStringList typeLabels_;

    QWidget *headerHost_ = nullptr;
    QPointer<QWidget> header_;
    QPointer<QWidget> recipientPicker_;
    OutlinedLineEdit *title_ = nullptr;
    QLabel *titleError_ = nullptr;
    QComboBox *type_ = nullptr;
    QLabel *typeError_ = nullptr;
    OutlinedTextEdit *description_ = nullptr;
    QWidget *totalsHost_ = nullptr;
    QPointer<QWidget> totals_;
    DietMealsView *meals_ = nullptr;
    QWidget *datesHost_ = nullptr;
    QPointer<QWidget> dates_;
    QToolButton *help_ = nullptr;
    QPointer<PostPopupMenu> menu_;
};

} // namespace trevalo
