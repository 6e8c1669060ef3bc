#pragma once

class QComboBox;
class QString;
class QWidget;

namespace trevalo {

// What assistive technology is told of widgets that paint their own text or
// picture, which Qt reads as unnamed fillers.
//
// A label: the StaticText role, named by its accessible name, else by the
// text it shows (ElidedLabel, ExpandableText, SchemeText, QLabel). Isolation marks are left out of the name.
void readAsLabel(QWidget *widget);
// A picture: the Graphic role with an image interface, named by its
// accessible name (what it shows: the exercise, the food, the user); an
// avatar without one is named by its title.
void readAsImage(QWidget *widget);

// Names a drop-down box for assistive technology by what it chooses (its
// label), with the chosen item as its value. On this platform Qt names a
// box by its current text and leaves its own name unread.
void nameComboBox(QComboBox *box, const QString &name);

// A group of controls named by its accessible name (its heading).
void readAsGroup(QWidget *widget);

// A page of the navigator: read as a panel named by its accessible name,
// else by the title of its title bar, so a reader tells which page opened
// when the page takes the keys. A page with a role of its own keeps it.
void readAsPage(QWidget *page);

// A picture that only decorates the text beside it: read as a filler,
// which screen readers pass over, not as an unnamed image.
void readAsDecoration(QWidget *widget);

// The text without the isolation marks that keep values in their order.
QString withoutIsolationMarks(QString text);

} // namespace trevalo
