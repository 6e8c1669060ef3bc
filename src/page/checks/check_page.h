#pragma once

#include "model/check.h"
#include "widget/editor_kit.h"
#include "widget/post_popup_menu.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace trevalo {

class CheckBodyOutline;
class CheckNumberField;
class CheckPhotoStrip;
class DraggableSheet;
class OutlinedLineEdit;
class OutlinedTextEdit;

// Shows a body check and lets its author edit it; with none given it
// creates a check for the signed-in user, in edit mode. The weight and the
// eight measures show in the user's unit system beside a body outline whose
// dot marks the measure being filled in; photos are picked from disk and
// uploaded with the next save. Edits stay on a copy until a save succeeds;
// a discard returns to the version last saved.
class CheckPage : public EditorPage {
    Q_OBJECT
public:
    explicit CheckPage(std::optional<Check> check, QWidget *parent = nullptr);

    // The working copy.
    const Check &check() const { return check_; }
    bool canEdit() const { return canEdit_; }
    bool isNew() const { return isNew_; }
    const QStringList &newPhotoFiles() const { return newPhotoFiles_; }
    // Stored photos first, then the picked files.
    QStringList combinedPhotos() const;
    const std::optional<QString> &selectedMeasureLabel() const { return selectedMeasureLabel_; }

    OutlinedLineEdit *titleField() const { return title_; }
    QLabel *titleError() const { return titleError_; }
    OutlinedTextEdit *descriptionField() const { return description_; }
    CheckNumberField *weightField() const { return weight_; }
    QLabel *weightError() const { return weightError_; }
    CheckNumberField *measureField(int index) const;
    CheckBodyOutline *outline() const { return outline_; }
    // The strip of photos; null while the check has none.
    CheckPhotoStrip *photoStrip() const;
    QPushButton *loadPhotosButton() const { return loadPhotos_; }
    QToolButton *examplesButton() const { return examples_; }
    QToolButton *helpButton() const { return help_; }
    PostPopupMenu *postMenu() const { return menu_; }
    QWidget *dates() const { return dates_; }

    // Lets the user pick image files and adds those the limits allow.
    QCoro::Task<> pickFilePhotos();
    // The viewer at a photo of the combined list.
    DraggableSheet *showImageDialog(const QString &photo);
    DraggableSheet *showTutorial();

protected:
    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildMeasures(QWidget *form);
    void loadData();
    void loadFields();
    void rebuildPhotos();
    void rebuildMenu();
    void updateDates();
    void selectMeasure(std::optional<QString> label);
    Check formValues() const;
    QCoro::Task<std::optional<Check>> reloadStored(Check saved, bool isNew);

    std::optional<Check> opened_;
    std::optional<Check> lastSaved_;
    Check check_;
    bool canEdit_ = false;
    bool isNew_ = false;
    bool shownOnce_ = false;
    QStringList newPhotoFiles_;
    std::optional<QString> selectedMeasureLabel_;

    OutlinedLineEdit *title_ = nullptr;
    QLabel *titleError_ = nullptr;
    OutlinedTextEdit *description_ = nullptr;
    CheckNumberField *weight_ = nullptr;
    QLabel *weightError_ = nullptr;
    std::array<CheckNumberField *, 8> measures_{};
    CheckBodyOutline *outline_ = nullptr;
    QWidget *photosHost_ = nullptr;
    QPointer<CheckPhotoStrip> strip_;
    QWidget *photoActions_ = nullptr;
    QPushButton *loadPhotos_ = nullptr;
    QToolButton *examples_ = nullptr;
    QWidget *datesHost_ = nullptr;
    QPointer<QWidget> dates_;
    QToolButton *help_ = nullptr;
    QPointer<PostPopupMenu> menu_;
};

} // namespace trevalo
