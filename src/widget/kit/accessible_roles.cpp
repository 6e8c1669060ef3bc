/*
 * Gives widgets the role, name and state that a screen reader should find, where Qt's own reading
 * would not fit. The readAs functions and nameComboBox only register a make function for the
 * widget through setAccessibleKind; Qt has the interface built when it asks for one. The
 * interfaces store no text but read it from the widget at each question, so changes are picked up.
 * Names set on a widget come before those derived from its content, and names are stripped of
 * isolation marks on the way out.
 */
#include "widget/kit/accessible_roles.h"

#include "widget/kit/accessible_kinds.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/expandable_text.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAction>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>


namespace trevalo {

namespace {

// The text a painting widget shows, for the kinds that keep one.
QString paintedText(const QWidget *widget)
{
    // Each cast gives null for other types and the next is tried; a widget of none of these types
    // has no painted text.
    if (auto *label = qobject_cast<const ElidedLabel *>(widget))
        return label->text();
    if (auto *text = qobject_cast<const ExpandableText *>(widget))
        return text->text();
    if (auto *text = qobject_cast<const SchemeText *>(widget))
        return text->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

class LabelInterface : public QAccessibleWidget {
public:
    explicit LabelInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // Only the name is replaced; descriptions, values and the rest still come from Qt's widget
        // interface.
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            return withoutIsolationMarks(own.isEmpty() ? paintedText(widget()) : own);
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

class ImageInterface : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit ImageInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The image part is the second base class, so its address differs from this. The
        // static_cast adjusts the pointer before it becomes void *; returning this directly would
        // hand Qt the wrong object.
        if (t == QAccessible::ImageInterface)
            return static_cast<QAccessibleImageInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return withoutIsolationMarks(name());
        return QAccessibleWidget::text(t);
    }

    QString imageDescription() const override { return withoutIsolationMarks(name()); }
    QSize imageSize() const override { return widget()->size(); }
    // rect() is in screen coordinates, so this is the picture's place on the screen, not within
    // its parent.
    QPoint imagePosition() const override { return rect().topLeft(); }

private:
    // Tries the name set on the widget, then an avatar's title, then the text of a tool button's
    // default action. A picture with none of these is left nameless.
    QString name() const
    {
        const QString own = widget()->accessibleName();
        if (!own.isEmpty())
            return own;
        if (auto *avatar = qobject_cast<const AvatarWidget *>(widget()))
            return avatar->title();
        // A field's icon: named by its action.
        if (auto *button = qobject_cast<const QToolButton *>(widget()); button && button->defaultAction())
            return button->defaultAction()->text();
        return own;
    }
};

class PageInterface : public QAccessibleWidget {
public:
    explicit PageInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Pane) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (const QString own = widget()->accessibleName(); !own.isEmpty())
            return withoutIsolationMarks(own);
        // The search covers all levels below the page and runs at each question, so a title bar
        // added or retitled later is still found.
        if (auto *title = widget()->findChild<ElidedLabel *>(QStringLiteral("titleBarTitle")))
            return withoutIsolationMarks(title->text());
        return {};
    }
};

class DecorationInterface : public QAccessibleWidget {
public:
    explicit DecorationInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    // Every kind of text is empty, description and value included, so a reader finds nothing to
    // say about the widget.
    QString text(QAccessible::Text) const override { return {}; }
};

// A drop-down box read by its own name, with the chosen text as its value;
// its list and, when editable, its field are its children, as in Qt's own.
class NamedComboInterface : public QAccessibleWidget {
public:
    explicit NamedComboInterface(QWidget *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The cast is sound because makeNamedCombo is registered only by nameComboBox, which takes a
    // QComboBox.
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return withoutIsolationMarks(box()->accessibleName());
        case QAccessible::Value:
            // An editable box reports what stands in its field, which need not be an entry of the
            // list.
            return withoutIsolationMarks(box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text()
                                                                                   : box()->currentText());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.hasPopup = true;
        s.expanded = box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    // This count, child() and indexOfChild() have to agree: index 0 is the list, counted even
    // while closed, and index 1 is the field, present only when the box is editable.
    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        // The box's own two actions come first, followed by those Qt offers for the widget, such
        // as taking the focus.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            // A disabled box ignores the action, which is not handed to the base class either.
            if (!box()->isEnabled())
                return;
            // Both actions toggle, so pressing an open box closes it.
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// setAccessibleKind and hasAccessibleKind tell kinds apart by the address of these functions. Each
// kind therefore needs its own, and marking a widget twice with the same one changes nothing.
QAccessibleInterface *makeLabel(QWidget *widget) { return new LabelInterface(widget); }
QAccessibleInterface *makeImage(QWidget *widget) { return new ImageInterface(widget); }
QAccessibleInterface *makeDecoration(QWidget *widget) { return new DecorationInterface(widget); }
QAccessibleInterface *makeGroup(QWidget *widget) { return new QAccessibleWidget(widget, QAccessible::Grouping); }
QAccessibleInterface *makePage(QWidget *widget) { return new PageInterface(widget); }
QAccessibleInterface *makeNamedCombo(QWidget *widget) { return new NamedComboInterface(widget); }

// At this rank a mark never displaces one given at Control rank, so a widget already read as a
// control stays one.
void readAs(QWidget *widget, AccessibleMaker make)
{
    setAccessibleKind(widget, make, AccessibleRank::Presentation);
}

} // namespace

void readAsLabel(QWidget *widget) { readAs(widget, makeLabel); }

void readAsImage(QWidget *widget) { readAs(widget, makeImage); }

void readAsDecoration(QWidget *widget) { readAs(widget, makeDecoration); }

void readAsGroup(QWidget *widget) { readAs(widget, makeGroup); }

void readAsPage(QWidget *page)
{
    if (!page || hasAccessibleKind(page, makePage))
        return;
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(page);
    // Client is the role Qt gives a widget it knows nothing special about. Any other role already
    // says more than "page" would and is kept. Decorations report Client as well, so one of those
    // can still become a page.
    if (own && own->role() != QAccessible::Client)
        return;
    // The query above may have built Qt's default interface; setAccessibleKind drops it, so the
    // page interface takes its place.
    readAs(page, makePage);
}

void nameComboBox(QComboBox *box, const QString &name)
{
    if (!box)
        return;
    // Marked before it is named, because setting a name can make Qt build an interface. On later
    // calls the mark is already there and only the name changes.
    setAccessibleKind(box, makeNamedCombo, AccessibleRank::Control);
    box->setAccessibleName(name);
}

QString withoutIsolationMarks(QString text)
{
    // Removes U+2066 to U+2069, the invisible characters that isolate text direction: U+2068,
    // "Anna", U+2069 becomes "Anna". The text is taken by value, so the caller's string keeps its
    // marks.
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

} // namespace trevalo
