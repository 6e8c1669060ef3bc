#pragma once

class QAccessibleInterface;
class QWidget;
struct QMetaObject;

namespace trevalo {

// Builds the interface assistive technology reads a widget through. It
// keeps the widget as a QWidget and casts only when asked about it.
using AccessibleMaker = QAccessibleInterface *(*)(QWidget *widget);

// How firmly a widget keeps the kind it was given.
enum class AccessibleRank {
    // How it looks: a label, a picture, a group, a page.
    Presentation,
    // What it does: a button, a radio button, an alert, a slider. A
    // presentation given later does not replace it.
    Control,
};

// Has the widget read through make from now on. The program's one
// accessibility factory finds it by its address alone: it makes no call on
// an object it does not know, whose type may be hidden in another library.
// An interface made for the widget before is dropped, so mark a widget
// before naming or showing it, when none exists yet.
void setAccessibleKind(QWidget *widget, AccessibleMaker make, AccessibleRank rank);

// Whether the widget is read through make.
bool hasAccessibleKind(const QWidget *widget, AccessibleMaker make);

// Has every widget of the class (and of its subclasses) read through make,
// matched on the class names Qt asks about.
void setAccessibleClass(const QMetaObject &type, AccessibleMaker make);

} // namespace trevalo
