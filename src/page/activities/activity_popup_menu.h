#pragma once

#include "model/actividad.h"
#include "widget/kit/popup_menu_button.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace trevalo {

// The actions of one activity: Open (not in the editor), Copy and Remove
// (for its author with the trainer role). After a copy or a removal it
// closes, by handle, the sheet or editor that shows it (and from the editor
// the detail sheet under it), then runs onReload.
class ActivityPopupMenu : public PopupMenuButton {
    Q_OBJECT
public:
    // The entries by their values.
    enum Entry : int { Open = 1, Copy = 3, Remove = 9 };

    ActivityPopupMenu(QWidget *context, Actividad actividad, bool fromActivityPage,
                      std::function<void()> onReload = {}, QWidget *parent = nullptr);
    ~ActivityPopupMenu() override;

    // The signed-in user is the activity's author and a trainer.
    static bool mayManage(const Actividad &actividad);

    // The entries offered now, in order.
    std::vector<int> itemValues() const override;
    // Starts an entry's action and returns at once; an entry not offered
    // does nothing.
    void select(int value) override;

Q_SIGNALS:
    // The editor opened through Open saved the activity.
    void saved(const Actividad &actividad);

private:
    ItemLook itemLook(int value) const override;

    QPointer<QWidget> context_;
    Actividad actividad_;
    bool fromActivityPage_;
    std::function<void()> onReload_;
};

} // namespace trevalo
