#pragma once

#include "widget/kit/draggable_sheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;

namespace trevalo {

class ActivityList;
class ToggleButtonGroup;

// The calendar's filter sheet: the responsible drop-down, the enrolment and
// state toggles, Restore and OK. Every choice applies at once to the page.
class ActivityFilterSheet : public QWidget {
    Q_OBJECT
public:
    explicit ActivityFilterSheet(ActivityList *page, QWidget *parent = nullptr);

    // Opens over the page's window (at most 600 wide, 90 % of the window's
    // height, dragged down to 50 %); null without a window.
    static ActivityFilterSheet *open(ActivityList *page);

    DraggableSheet *sheet() const { return sheet_; }
    QComboBox *responsibleField() const { return responsible_; }
    ToggleButtonGroup *signedUpGroup() const { return signedUp_; }
    ToggleButtonGroup *stateGroup() const { return state_; }
    QPushButton *restoreButton() const { return restore_; }
    QPushButton *okButton() const { return ok_; }

private:
    void showChoices();
    void finish(bool restore);

    QPointer<ActivityList> page_;
    QPointer<DraggableSheet> sheet_;
    QComboBox *responsible_;
    ToggleButtonGroup *signedUp_;
    ToggleButtonGroup *state_;
    QPushButton *restore_;
    QPushButton *ok_;
};

// The time-scale sheet: 15, 30 and 60 minutes, the current one marked. A
// choice runs chosen with its minutes and closes the sheet.
DraggableSheet *openTimeScaleSheet(QWidget *context, int currentMinutes, std::function<void(int)> chosen);

} // namespace trevalo
