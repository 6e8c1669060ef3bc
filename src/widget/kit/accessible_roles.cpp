#include "widget/kit/accessible_roles.h"

#include "widget/kit/avatar_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/expandable_text.h"
#include "widget/kit/keyboard_tap.h"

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

#include <mutex>

namespace trevalo {

namespace {

constexpr char kKindProperty[] = "accessibleKind";
constexpr int kLabel = 1;
constexpr int kImage = 2;
constexpr int kDecoration = 3;
constexpr int kGroup = 4;
constexpr int kPage = 5;

// The text a painting widget shows, for the kinds that keep one.
QString paintedText(const QWidget *widget)
{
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
    QPoint imagePosition() const override { return rect().topLeft(); }

private:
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
        if (auto *title = widget()->findChild<ElidedLabel *>(QStringLiteral("titleBarTitle")))
            return withoutIsolationMarks(title->text());
        return {};
    }
};

class DecorationInterface : public QAccessibleWidget {
public:
    explicit DecorationInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QString text(QAccessible::Text) const override { return {}; }
};

// A drop-down box read by its own name, with the chosen text as its value;
// its list and, when editable, its field are its children, as in Qt's own.
class NamedComboInterface : public QAccessibleWidget {
public:
    explicit NamedComboInterface(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return withoutIsolationMarks(box()->accessibleName());
        case QAccessible::Value:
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
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (!box()->isEnabled())
                return;
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

constexpr char kNamedComboProperty[] = "accessibleNamedCombo";

QAccessibleInterface *kindFactory(const QString &, QObject *object)
{
    // Asked for the object's own class first, then for each base class.
    // A picture that opens something is read as the button it is.
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || isKeyboardTappable(widget))
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(widget); box && box->property(kNamedComboProperty).toBool())
        return new NamedComboInterface(box);
    switch (widget->property(kKindProperty).toInt()) {
    case kLabel:
        return new LabelInterface(widget);
    case kImage:
        return new ImageInterface(widget);
    case kDecoration:
        return new DecorationInterface(widget);
    case kGroup:
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    case kPage:
        return new PageInterface(widget);
    default:
        return nullptr;
    }
}

void installFactory()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(kindFactory); });
}

QAccessible::Role roleOf(int kind)
{
    switch (kind) {
    case kLabel:
        return QAccessible::StaticText;
    case kImage:
        return QAccessible::Graphic;
    case kGroup:
        return QAccessible::Grouping;
    case kPage:
        return QAccessible::Pane;
    default:
        return QAccessible::Client;
    }
}

void readAs(QWidget *widget, int kind)
{
    installFactory();
    if (!widget || widget->property(kKindProperty).toInt() == kind)
        return;
    widget->setProperty(kKindProperty, kind);
    // An interface made for it before (setting its name makes one) would
    // stay a plain widget's.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != roleOf(kind))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void readAsLabel(QWidget *widget) { readAs(widget, kLabel); }

void readAsImage(QWidget *widget) { readAs(widget, kImage); }

void readAsDecoration(QWidget *widget) { readAs(widget, kDecoration); }

void readAsGroup(QWidget *widget) { readAs(widget, kGroup); }

void readAsPage(QWidget *page)
{
    if (!page || page->property(kKindProperty).toInt() == kPage)
        return;
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(page);
    if (own && own->role() != QAccessible::Client)
        return;
    readAs(page, kPage);
}

void nameComboBox(QComboBox *box, const QString &name)
{
    installFactory();
    if (!box)
        return;
    box->setProperty(kNamedComboProperty, true);
    box->setAccessibleName(name);
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
        made && !dynamic_cast<NamedComboInterface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

QString withoutIsolationMarks(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

} // namespace trevalo
