#pragma once

#include "model/check.h"
#include "widget/post/post_editor_parts.h"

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

// Shows a body check and lets its author edit it; with none given it
// creates a check for the signed-in user, in edit mode. The weight and the
// eight measures show in the user's unit system beside a body outline whose
// dot marks the measure being filled in; photos are picked from disk and
// uploaded with the next save. Edits stay on a copy until a save succeeds;
// a discard returns to the version last saved.
class CheckPage : public PostEditorPage {
    Q_OBJECT
public:
    explicit CheckPage(std::optional<Check> check, QWidget *parent = nullptr);

    // The working copy.
    const Check &check() const { return check_; }
    const QStringList &newPhotoFiles() const { return newPhotoFiles_; }
    // Stored photos first, then the picked files.
    QStringList combinedPhotos() const;
    const std::optional<QString> &selectedMeasureLabel() const { return selectedMeasureLabel_; }

    CheckNumberField *weightField() const { return weight_; }
    QLabel *weightError() const { return weightError_; }
    CheckNumberField *measureField(int index) const;
    CheckBodyOutline *outline() const { return outline_; }
    // The strip of photos; null while the check has none.
    CheckPhotoStrip *photoStrip() const;
    QPushButton *loadPhotosButton() const { return loadPhotos_; }
    QToolButton *examplesButton() const { return examples_; }

    // Lets the user pick image files and adds those the limits allow.
    QCoro::Task<> pickFilePhotos();
    // The viewer at a photo of the combined list.
    DraggableSheet *showImageDialog(const QString &photo);
    DraggableSheet *showTutorial() override;

protected:
    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    Post &workingPost() override { return check_; }
    std::shared_ptr<const Post> sharedPost() const override { return std::make_shared<const Check>(check_); }
    int authoredCount() const override;

private:
    QWidget *buildForm();
    QWidget *buildMeasures(QWidget *form);
    void loadData();
    void loadFields();
    void rebuildPhotos();
    void selectMeasure(std::optional<QString> label);
    Check formValues() const;

    std::optional<Check> opened_;
    std::optional<Check> lastSaved_;
    Check check_;
    QStringList newPhotoFiles_;
    // A create was accepted: the page writes to that check from then on.
    bool created_ = false;
    // The last accepted write was not seen stored with all its photos.
    bool rereadBeforeWrite_ = false;
    std::optional<QString> selectedMeasureLabel_;

    CheckNumberField *weight_ = nullptr;
    QLabel *weightError_ = nullptr;
    std::array<CheckNumberField *, 8> measures_{};
    CheckBodyOutline *outline_ = nullptr;
    QWidget *photosHost_ = nullptr;
    QPointer<CheckPhotoStrip> strip_;
    QWidget *photoActions_ = nullptr;
    QPushButton *loadPhotos_ = nullptr;
    QToolButton *examples_ = nullptr;
};

} // namespace trevalo
