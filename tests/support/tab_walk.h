#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <vector>

namespace trevalo::testing {

// A widget Tab stopped at: its object name and the name a screen reader
// reads for it.
struct TabStop {
    QString object;
    QString name;
};

// The stops Tab visits after `from`, the key pressed on the focused widget
// each time; a stop that passes the keys on is left out.
inline std::vector<TabStop> tabWalk(QWidget *from, int presses)
{
    from->setFocus(Qt::TabFocusReason);
    std::vector<TabStop> stops;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A scroll area with nothing to scroll hands the key on once the
        // focus event is over.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QWidget *at = QApplication::focusWidget();
        if (!at)
            break;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(at);
        stops.push_back({at->objectName(), read ? read->text(QAccessible::Name) : QString()});
    }
    return stops;
}

inline QStringList objectsOf(const std::vector<TabStop> &stops)
{
    QStringList objects;
    for (const TabStop &stop : stops)
        objects << stop.object;
    return objects;
}

} // namespace trevalo::testing
