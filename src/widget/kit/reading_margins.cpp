/*
 * Sets margins that swap sides with the layout direction. A helper object, made as a child of the
 * layout or widget and so destroyed with it, computes the margins and watches the widget for
 * direction changes through an event filter. The two overloads differ only in how the helper finds
 * its widget and where it puts the result.
 */
#include "widget/kit/reading_margins.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace trevalo {

namespace {

// Puts the margins on their holder for its widget's direction, now and at
// every turn of that direction.
class ReadingMargins : public QObject {
public:
    ReadingMargins(QObject *holder, std::function<QWidget *()> widget, std::function<void(const QMargins &)> set,
                   QMargins margins)
        : QObject(holder), widget_(std::move(widget)), set_(std::move(set)), margins_(margins)
    {
        apply();
        // A layout made before it is placed finds its widget once placed.
        if (!watch())
            QTimer::singleShot(0, this, [this] {
                // Tried once more, on the next turn of the event loop; `this` as the timer's
                // context drops the call if the helper is gone by then.
                watch();
                apply();
            });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == watched_ && event->type() == QEvent::LayoutDirectionChange)
            apply();
        // False lets the widget handle the event as well.
        return false;
    }

private:
    bool watch()
    {
        QWidget *widget = widget_();
        // Keeps the later call from installing the filter again on a widget already watched.
        if (widget && widget != watched_) {
            watched_ = widget;
            widget->installEventFilter(this);
        }
        return widget != nullptr;
    }

    void apply()
    {
        const QWidget *widget = widget_();
        const bool rightToLeft =
            widget ? widget->isRightToLeft() : QGuiApplication::layoutDirection() == Qt::RightToLeft;
        // With leading 16 and trailing 4, left to right gives left 16 and right 4; right to left
        // gives left 4 and right 16.
        set_(rightToLeft ? QMargins(margins_.right(), margins_.top(), margins_.left(), margins_.bottom()) : margins_);
    }

    std::function<QWidget *()> widget_;
    std::function<void(const QMargins &)> set_;
    QMargins margins_;
    QPointer<QWidget> watched_;
};

} // namespace

void setReadingMargins(QLayout *layout, int leading, int top, int trailing, int bottom)
{
    if (layout)
        new ReadingMargins(
            layout, [layout] { return layout->parentWidget(); },
            [layout](const QMargins &m) { layout->setContentsMargins(m); }, QMargins(leading, top, trailing, bottom));
}

void setReadingMargins(QWidget *widget, int leading, int top, int trailing, int bottom)
{
    if (widget)
        new ReadingMargins(
            widget, [widget] { return widget; }, [widget](const QMargins &m) { widget->setContentsMargins(m); },
            QMargins(leading, top, trailing, bottom));
}

} // namespace trevalo
