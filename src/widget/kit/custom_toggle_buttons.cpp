/*
 * Builds a titled row of checkable buttons whose selection belongs to the caller. A press, or an
 * arrow key in an exclusive group, ends in a button's clicked signal, where the check mark is put
 * back and the index goes to the callback; the caller answers with setSelection. The buttons have
 * no layout, so layoutButtons places them after a resize or a change of direction. setSelection
 * and setEditing both finish in updateStops, which keeps the tab stop of an exclusive group in
 * step.
 */
#include "widget/kit/custom_toggle_buttons.h"

#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/radio_role.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr int kIconSize = 24;

// An option text centred on at most two lines.
class OptionText : public QLabel {
public:
    OptionText(QString text, QWidget *parent) : QLabel(parent), full_(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        // Lets a press on the text reach the button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setText(full_);
    }

    const QString &fullText() const { return full_; }
    void setFullText(const QString &text)
    {
        // A new text brings no resize with it, so it is elided here for the present width. The
        // lower bound of 1 covers a label that has no width yet.
        full_ = text;
        setText(elideToLines(full_, font(), qMax(1, contentsRect().width()), 2));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        setText(elideToLines(full_, font(), qMax(1, contentsRect().width()), 2));
        QLabel::resizeEvent(event);
    }

private:
    // The text before eliding. The label's own text may be a shortened copy, so each new width
    // starts again from this one and cut words come back when there is room.
    QString full_;
};

} // namespace

ToggleButtonGroup::ToggleButtonGroup(const QIcon &icon, const QList<bool> &isSelected,
                                     std::function<void(int)> onPressed, const QStringList &labels,
                                     const QString &title, Options options, QWidget *parent)
    : QWidget(parent), onPressed_(std::move(onPressed)), height_(options.height), exclusive_(options.exclusive)
{
    // Read as a group named by its title.
    readAsGroup(this);
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(icon, kIconSize, this));
    auto *titleLabel = new ElidedLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("toggleGroupTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    readAsLabel(titleLabel);
    heading->addWidget(titleLabel, 1);
    if (options.infoButton) {
        // The group becomes the parent, and so the owner, of the information button, as each
        // button does of its custom child.
        options.infoButton->setParent(this);
        heading->addWidget(options.infoButton);
    }
    column->addLayout(heading);

    // A bare widget of fixed height: its children are placed by layoutButtons.
    row_ = new QWidget(this);
    row_->setFixedHeight(height_);
    column->addWidget(row_);

    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(row_);
        button->setProperty("toggle", true);
        button->setCheckable(true);
        if (options.exclusive) {
            readAsRadioButton(button);
            // Only exclusive groups get the filter, so elsewhere the arrow keys keep Qt's own
            // behaviour.
            button->installEventFilter(this);
        }
        button->setFixedHeight(height_);
        auto *inside = new QVBoxLayout(button);
        inside->setContentsMargins(8, 4, 8, 4);
        // The list may be shorter than the labels or hold null entries; those options show their
        // text instead.
        if (i < options.customChildren.size() && options.customChildren.at(i)) {
            QWidget *child = options.customChildren.at(i);
            child->setParent(button);
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(child, 0, Qt::AlignCenter);
            button->setAccessibleName(labels.at(i));
        } else {
            inside->addWidget(new OptionText(labels.at(i), button));
            button->setAccessibleName(labels.at(i));
        }
        // setChecked does not emit clicked, so putting the mark back cannot run this handler
        // again.
        connect(button, &QPushButton::clicked, this, [this, i] {
            // The caller owns the selection: undo Qt's own toggling.
            buttons_.at(i)->setChecked(!buttons_.at(i)->isChecked());
            if (onPressed_)
                onPressed_(i);
        });
        buttons_.append(button);
    }
    // Both calls walk buttons_, so they come after the loop that fills it.
    setSelection(isSelected);
    setEditing(options.isEditing);
}

void ToggleButtonGroup::setTexts(const QStringList &labels, const QString &title)
{
    setAccessibleName(title);
    if (auto *heading = findChild<ElidedLabel *>(QStringLiteral("toggleGroupTitle")))
        heading->setText(title);
    for (int i = 0; i < buttons_.size() && i < labels.size(); ++i) {
        QPushButton *button = buttons_.at(i);
        button->setAccessibleName(labels.at(i));
        // An option's own text, or the text under a custom option's icon.
        auto *text = button->findChild<QLabel *>();
        // An option text needs setFullText: a plain setText would leave the old full text in
        // place, and the next resize would bring it back.
        if (auto *option = dynamic_cast<OptionText *>(text))
            option->setFullText(labels.at(i));
        else if (text)
            text->setText(labels.at(i));
    }
}

void ToggleButtonGroup::setSelection(const QList<bool> &isSelected)
{
    // Flags missing from a short list count as false. The press callback is not run, since it
    // hangs on clicked and not on the checked state.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_.at(i)->setChecked(i < isSelected.size() && isSelected.at(i));
    updateStops();
}

QList<bool> ToggleButtonGroup::selection() const
{
    QList<bool> flags;
    for (const QPushButton *button : buttons_)
        flags.append(button->isChecked());
    return flags;
}

void ToggleButtonGroup::setEditing(bool editing)
{
    editing_ = editing;
    for (QPushButton *button : buttons_) {
        // Style sheet rules that select on a property are matched when the widget is polished, so
        // the style has to be taken off and put on again to show the change.
        button->setProperty("editing", editing ? "true" : "false");
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    updateStops();
}

void ToggleButtonGroup::updateStops()
{
    if (!exclusive_)
        return;
    // The size stands for "none checked"; the first option then becomes the stop. If several are
    // checked, the first of them wins.
    int stop = int(buttons_.size());
    for (int i = 0; i < buttons_.size(); ++i) {
        if (buttons_.at(i)->isChecked()) {
            stop = i;
            break;
        }
    }
    if (stop == buttons_.size())
        stop = 0;
    for (int i = 0; i < buttons_.size(); ++i) {
        QPushButton *button = buttons_.at(i);
        // The lock is set before the focus policy so that the policy chosen below is the one that
        // stands. ClickFocus keeps the other options out of the Tab order but still lets a click
        // focus them.
        setRadioLocked(button, !editing_);
        if (editing_)
            button->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

int ToggleButtonGroup::arrowTarget(int from, int key) const
{
    const int n = int(buttons_.size());
    int step = 0;
    if (key == Qt::Key_Down)
        step = 1;
    else if (key == Qt::Key_Up)
        step = -1;
    else if (key == Qt::Key_Right || key == Qt::Key_Left)
        // The options run from the leading edge: leftwards in right-to-left.
        step = ((key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight)) ? 1 : -1;
    // Adding n keeps the sum from going negative. With three options, Up from 0 gives (0 - 1 + 3)
    // % 3 = 2 and Down from 2 gives (2 + 1 + 3) % 3 = 0. Any other key yields -1.
    return step == 0 ? -1 : (from + step + n) % n;
}

bool ToggleButtonGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !editing_)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int from = int(buttons_.indexOf(static_cast<QPushButton *>(watched)));
    // Some platforms report arrow keys with the keypad modifier, so that one is ignored; with
    // Shift, Ctrl or the like the key is left to the button.
    if (from < 0 || (key->modifiers() & ~Qt::KeypadModifier))
        return QWidget::eventFilter(watched, event);
    const int to = arrowTarget(from, key->key());
    if (to < 0)
        return QWidget::eventFilter(watched, event);
    QPushButton *target = buttons_.at(to);
    // Focus moves whatever the caller then decides; the tab stop follows only when the callback
    // leads to a new selection.
    target->setFocus(Qt::TabFocusReason);
    // Moving along a group of choices chooses, as radio buttons do.
    target->click();
    // The key is used up, or the button would go on to its own arrow key handling and move the
    // focus again.
    return true;
}

void ToggleButtonGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void ToggleButtonGroup::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of direction need not change the size, so the resize handler alone would leave the
    // old order.
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutButtons();
}

void ToggleButtonGroup::layoutButtons()
{
    if (buttons_.isEmpty())
        return;
    const int n = int(buttons_.size());
    // Ten pixels are held back and what the division leaves over is shared between both ends: 300
    // wide with 4 options gives 72 each, 288 in all, and a start at 6.
    const int each = qMax(0, (width() - 10) / n);
    const QRect row(0, 0, width(), height_);
    const int start = (width() - each * n) / 2;
    // The first option leads: at the right in a right-to-left layout.
    for (int i = 0; i < n; ++i)
        buttons_.at(i)->setGeometry(
            QStyle::visualRect(layoutDirection(), row, QRect(start + i * each, 0, each, height_)));
}

ToggleButtonGroup *customToggleButtons(QWidget *context, const QIcon &icon, const QList<bool> &isSelected,
                                       std::function<void(int)> onPressed, const QStringList &labels,
                                       const QString &title, ToggleButtonGroup::Options options)
{
    return new ToggleButtonGroup(icon, isSelected, std::move(onPressed), labels, title, std::move(options), context);
}

// Made without a parent, for a group to adopt through customChildren. The label is the only QLabel
// inside, which is how setTexts finds it.
QWidget *toggleIconOption(const QIcon &icon, int iconSize, const QString &label)
{
    auto *option = new QWidget;
    auto *column = new QVBoxLayout(option);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new IconView(icon, iconSize, option), 0, Qt::AlignHCenter);
    auto *text = new QLabel(label, option);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return option;
}

} // namespace trevalo
