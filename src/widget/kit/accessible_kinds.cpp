#include "widget/kit/accessible_kinds.h"

#include <QAccessible>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>

#include <vector>

namespace trevalo {

namespace {

struct Kind {
    AccessibleMaker make = nullptr;
    AccessibleRank rank = AccessibleRank::Presentation;
    // Whether the interface Qt keeps for the widget came from make.
    bool built = false;
};

struct ClassKind {
    QString className;
    AccessibleMaker make;
};

// Interface thread only, as Qt asks for interfaces there.
QHash<const QObject *, Kind> &marked()
{
    static QHash<const QObject *, Kind> widgets;
    return widgets;
}

std::vector<ClassKind> &classes()
{
    static std::vector<ClassKind> kinds;
    return kinds;
}

// Asked for the object's own class first, then for each base class. Only
// the address and the class name are looked at until a kind is found.
QAccessibleInterface *dispatch(const QString &className, QObject *object)
{
    if (auto found = marked().find(object); found != marked().end()) {
        found->built = true;
        return found->make(static_cast<QWidget *>(object));
    }
    for (const ClassKind &kind : classes())
        if (kind.className == className)
            return kind.make(static_cast<QWidget *>(object));
    return nullptr;
}

void install()
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(dispatch);
        return true;
    }();
}

} // namespace

void setAccessibleKind(QWidget *widget, AccessibleMaker make, AccessibleRank rank)
{
    install();
    if (!widget || !make)
        return;
    auto found = marked().find(widget);
    if (found != marked().end() && (found->make == make || found->rank > rank))
        return;
    if (found == marked().end()) {
        found = marked().insert(widget, Kind{});
        QObject::connect(widget, &QObject::destroyed, [widget] { marked().remove(widget); });
    }
    *found = Kind{make, rank, false};
    // One made before (a name set, a show, a reader attached) is Qt's own
    // or an earlier kind's: dropped, so the next question builds ours.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !marked().value(widget).built)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

bool hasAccessibleKind(const QWidget *widget, AccessibleMaker make)
{
    const auto found = marked().constFind(widget);
    return found != marked().cend() && found->make == make;
}

void setAccessibleClass(const QMetaObject &type, AccessibleMaker make)
{
    install();
    const QString name = QString::fromLatin1(type.className());
    for (const ClassKind &kind : classes())
        if (kind.className == name)
            return;
    classes().push_back(ClassKind{name, make});
}

} // namespace trevalo
