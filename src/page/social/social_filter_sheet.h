#pragma once

#include "widget/kit/draggable_sheet.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace trevalo {

class SocialPage;
class ToggleButtonGroup;

// The feed's filter sheet: the three post-type toggles, the official-only
// switch, Restore and OK. Toggles and switch change the page's choices at
// once; only Restore and OK reload the feed (and close the sheet).
class SocialFilterSheet : public QWidget {
    Q_OBJECT
public:
    explicit SocialFilterSheet(SocialPage *page, QWidget *parent = nullptr);

    // Opens over the page's window (at most 600 wide, 90 % of the window's
    // height, dragged down to 50 %); null without a window.
    static SocialFilterSheet *open(SocialPage *page);

    DraggableSheet *sheet() const { return sheet_; }
    ToggleButtonGroup *typeGroup() const { return types_; }
    QCheckBox *officialSwitch() const { return official_; }
    QPushButton *restoreButton() const { return restore_; }
    QPushButton *okButton() const { return ok_; }

private:
    void showChoices();
    void finish(bool restore);

    QPointer<SocialPage> page_;
    QPointer<DraggableSheet> sheet_;
    ToggleButtonGroup *types_;
    QCheckBox *official_;
    QPushButton *restore_;
    QPushButton *ok_;
};

} // namespace trevalo
