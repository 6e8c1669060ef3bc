#pragma once

// The accessibility events a screen reader would get. Qt sends them only
// while the platform's accessibility is on, which an attaching reader turns
// on; offscreen nothing attaches, so the recorder turns it on itself through
// the platform integration's switch (not a public one: the offscreen
// platform keeps Qt's own default), and back off afterwards.

#include <QAccessible>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility *accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration *platform_integration;
};

namespace trevalo::testing {

class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object; // alerts only
        QString name;             // the alert's accessible name then
    };

    AccessibilityEvents()
    {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&AccessibilityEvents::record);
        wasActive_ = QAccessible::isActive();
        if (QGuiApplicationPrivate::platform_integration)
            QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
    }

    ~AccessibilityEvents()
    {
        if (QGuiApplicationPrivate::platform_integration)
            QGuiApplicationPrivate::platform_integration->accessibility()->setActive(wasActive_);
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }

    AccessibilityEvents(const AccessibilityEvents &) = delete;
    AccessibilityEvents &operator=(const AccessibilityEvents &) = delete;

    // Whether events reach the recorder at all.
    static bool active() { return QAccessible::isActive(); }

    // The names of the alerts announced so far, in order.
    QStringList alerts() const
    {
        QStringList names;
        for (const Event &event : events_)
            if (event.type == QAccessible::Alert)
                names.append(event.name);
        return names;
    }
    // How many alerts were announced for that object.
    int alertsFor(const QObject *object) const
    {
        int count = 0;
        for (const Event &event : events_)
            if (event.type == QAccessible::Alert && event.object == object)
                ++count;
        return count;
    }
    void clear() { events_.clear(); }

private:
    static AccessibilityEvents *&current()
    {
        static AccessibilityEvents *recorder = nullptr;
        return recorder;
    }

    static void record(QAccessibleEvent *event)
    {
        AccessibilityEvents *recorder = current();
        if (!recorder)
            return;
        // Only alerts keep their object: others come from objects being
        // destroyed too.
        Event seen{event->type(), nullptr, {}};
        if (event->type() == QAccessible::Alert) {
            seen.object = event->object();
            if (QAccessibleInterface *iface = event->accessibleInterface())
                seen.name = iface->text(QAccessible::Name);
        }
        recorder->events_.push_back(seen);
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    bool wasActive_ = false;
    std::vector<Event> events_;
};

} // namespace trevalo::testing
