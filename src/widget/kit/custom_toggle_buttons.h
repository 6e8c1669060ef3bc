#pragma once

#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace trevalo {

// A titled row of toggle buttons for forms: a heading (icon, title in bold
// on one line, optional information button at its end), then one button per
// option, each (width - 10) / n wide, the first at the leading edge. The
// press callback receives the pressed button's index, also when it is
// selected already; the caller decides the selection and hands it back with
// setSelection.
class ToggleButtonGroup : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Shown in the buttons instead of the option texts, one per button.
        QList<QWidget *> customChildren;
        int height = 56;
        QWidget *infoButton = nullptr;
        // False greys the group out; presses still reach the callback.
        bool isEditing = true;
        // The options exclude each other: screen readers read them as radio
        // buttons, Tab stops once (on the chosen one) and the arrow keys move
        // along the options and choose; while not editing they take no focus.
        bool exclusive = false;
    };

    ToggleButtonGroup(const QIcon &icon, const QList<bool> &isSelected, std::function<void(int)> onPressed,
                      const QStringList &labels, const QString &title, Options options, QWidget *parent = nullptr);

    // Says the title and the options anew (after a language change).
    void setTexts(const QStringList &labels, const QString &title);
    void setSelection(const QList<bool> &isSelected);
    QList<bool> selection() const;
    void setEditing(bool editing);
    QList<QPushButton *> buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutButtons();
    // One tab stop for an exclusive group: the chosen option, else the first.
    void updateStops();
    // The arrow key's option from `from`, around the ends.
    int arrowTarget(int from, int key) const;

    std::function<void(int)> onPressed_;
    QWidget *row_;
    QList<QPushButton *> buttons_;
    int height_;
    bool exclusive_;
    bool editing_ = true;
};

// A button's content: an icon of the given side over its label, centred.
QWidget *toggleIconOption(const QIcon &icon, int iconSize, const QString &label);

ToggleButtonGroup *customToggleButtons(QWidget *context, const QIcon &icon, const QList<bool> &isSelected,
                                       std::function<void(int)> onPressed, const QStringList &labels,
                                       const QString &title, ToggleButtonGroup::Options options = {});

} // namespace trevalo
