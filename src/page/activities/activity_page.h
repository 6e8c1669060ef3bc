#pragma once

#include "model/actividad.h"
#include "widget/kit/editor_kit.h"

#include <QPointer>

#include <optional>

namespace trevalo {

class ActivityForm;
class ActivityPopupMenu;

// The editor of one group activity: view and edit mode for its author, view
// mode for everyone else, edit mode for a new one (none). It edits a copy;
// the copy becomes the stored record only after a successful save.
//
// Its route completes with true when the route under it (the activity's
// detail sheet) must close too: leaving an existing activity from edit mode,
// or a copy or removal from its actions menu.
class ActivityPage : public EditorPage {
    Q_OBJECT
public:
    explicit ActivityPage(std::optional<Actividad> actividad = std::nullopt, QWidget *parent = nullptr);
    ~ActivityPage() override;

    // The record as last saved (or as opened).
    const Actividad &actividad() const;

    bool isNew() const { return isNew_; }
    bool canEdit() const { return canEdit_; }
    ActivityForm *form() const { return form_; }
    // The actions menu; null while none is shown.
    ActivityPopupMenu *menu() const;

    // Validates, checks the capacity against the sign-ups and saves; true
    // when the backend took it.
    QCoro::Task<bool> savePost();
    QCoro::Task<bool> mayPop() override;

Q_SIGNALS:
    // A save went through; the record as the backend now holds it.
    void saved(const Actividad &actividad);

protected:
    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;

private:
    void rebuildMenu();

    Actividad record_;
    bool isNew_ = false;
    bool canEdit_ = false;
    ActivityForm *form_ = nullptr;
    QPointer<ActivityPopupMenu> menu_;
};

} // namespace trevalo
