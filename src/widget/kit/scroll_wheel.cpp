#include "widget/kit/scroll_wheel.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace trevalo {

namespace {

// Turns the watched widget's wheel events away unhandled, so that Qt hands
// them on to its parents and the scroll area among them.
class WheelPasser final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void leaveWheelToPage(QWidget *widget)
{
    if (!widget)
        return;
    for (QObject *child : widget->children()) {
        if (dynamic_cast<WheelPasser *>(child))
            return;
    }
    widget->installEventFilter(new WheelPasser(widget));
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

} // namespace trevalo
