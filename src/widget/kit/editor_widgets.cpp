/*
 * Provides small parts for editor forms: error marking, icon buttons named in the interface
 * language, and widgets drawn in theme colours. nameIconButton attaches a helper object to the
 * button, and that helper renews the name and tooltip when the language changes. The painted
 * widgets read the theme at each paint, whereas SecondaryButton stores its colours in a style
 * sheet and must renew it on a palette change.
 */
#include "widget/kit/editor_widgets.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/announce.h"
#include "widget/kit/display_support.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace trevalo {

// The label is handled first, so it is updated even when there is no field to mark.
void setFieldError(QWidget *field, QLabel *label, const QString &message)
{
    showAlertText(label, field, message);
    if (!field)
        return;
    field->setProperty(style::kError, message.isEmpty() ? "false" : "true");
    // Qt does not re-evaluate style sheet rules when a property changes. Unpolishing and polishing
    // again makes rules that depend on the error property take effect.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QLabel *fieldErrorLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty(style::kRole, "error");
    // Plain text shows any markup in a message literally instead of rendering it.
    label->setTextFormat(Qt::PlainText);
    label->hide();
    markAsAlert(label);
    return label;
}

QToolButton *flatIconButton(const char *name, const QString &icon, Message action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    nameIconButton(button, action);
    return button;
}

namespace {

// Keeps an icon button's accessible name and tooltip on its action's
// message; one a button, so that a button whose action changes (a toggle)
// names only its latest action.
class ActionNamer : public QObject {
public:
    // The button is the parent, so the helper is destroyed with it. The object name is what
    // nameIconButton searches for later.
    ActionNamer(QWidget *button, Message action) : QObject(button), button_(button), action_(action)
    {
        setObjectName(QStringLiteral("actionNamer"));
        button->installEventFilter(this);
        apply();
    }

    void setAction(Message action)
    {
        action_ = action;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == button_ && event->type() == QEvent::LanguageChange)
            apply();
        // The event is only observed, so the button still handles the language change itself.
        return false;
    }

private:
    void apply()
    {
        const QString name = (S::current().*action_)();
        button_->setAccessibleName(name);
        button_->setToolTip(name);
    }

    QWidget *button_;
    Message action_;
};

} // namespace

void nameIconButton(QWidget *button, Message action)
{
    if (!button || !action)
        return;
    // The search is by name and among direct children, so a helper belonging to a nested button is
    // not taken by mistake. The cast relies on no other direct child using this name.
    auto *namer = static_cast<ActionNamer *>(
        button->findChild<QObject *>(QStringLiteral("actionNamer"), Qt::FindDirectChildrenOnly));
    if (namer)
        namer->setAction(action);
    else
        new ActionNamer(button, action);
}

void OutlineBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorWithOpacity(WidgetColors::current().inverseSurface, 0.5), 1));
    p.setBrush(Qt::NoBrush);
    // A 1 wide pen is centred on its path. With the half pixel inset, a 100 wide box has its path
    // from 0.5 to 99.5 and the line covers 0 to 100, so nothing is clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

TabBaseLine::TabBaseLine(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void TabBaseLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTheme().scheme.outline);
}

SecondaryButton::SecondaryButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    applyColors();
}

void SecondaryButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SecondaryButton::applyColors()
{
    const ColorScheme &scheme = currentTheme().scheme;
    const QString sheet = QStringLiteral("QPushButton { background: %1; color: %2; }")
                              .arg(currentTheme().secondaryFill.name(), scheme.primaryFixed.name());
    // Setting a style sheet can itself cause a palette change, which leads back here through
    // changeEvent. The comparison ends that loop and skips needless restyling.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

} // namespace trevalo
