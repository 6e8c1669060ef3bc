#pragma once

#include "page/exercises/exercise_filters.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace trevalo {

class DraggableSheet;
class ToggleButtonGroup;

// One choice of a filter section: its picture over its label.
class FilterTile : public QAbstractButton {
    Q_OBJECT
public:
    enum class Picture { Muscle, Material };

    FilterTile(LabelMap::Entry choice, Picture picture, int labelLines, QWidget *parent);

    const QString &key() const { return choice_.first; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LabelMap::Entry choice_;
    Picture picture_;
    int labelLines_;
    bool selected_ = false;
};

// A titled section of tiles with a "Select all" / "Deselect all" button:
// in a grid of floor(width / 75) columns of cells 0.8 as wide as high, or in
// one row that scrolls sideways.
class FilterTileSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString icon;
        QString title;
        FilterTile::Picture picture = FilterTile::Picture::Muscle;
        int labelLines = 1;
        bool singleRow = false;
    };

    FilterTileSection(const LabelMap &choices, QStringList selection, Options options, QWidget *parent = nullptr);

    const QStringList &selection() const { return selection_; }
    void setSelection(QStringList selection);
    QPushButton *selectAllButton() const { return selectAll_; }
    const QList<FilterTile *> &tiles() const { return tiles_; }
    FilterTile *tile(const QString &key) const;

Q_SIGNALS:
    // A tile tap or the select-all button.
    void selectionChanged(const QStringList &selection);

private:
    void toggle(const QString &key);
    void toggleAll();
    void refresh();

    QStringList keys_;
    QStringList selection_;
    QPushButton *selectAll_;
    QList<FilterTile *> tiles_;
};

// The filter sheet's body: the sort drop-down, the type, main-muscle,
// muscle and equipment tiles, the level buttons, Restore and OK. It edits
// its own copy of the state and reports every change.
class ExerciseFilterSheet : public QWidget {
    Q_OBJECT
public:
    ExerciseFilterSheet(ExerciseFilterState state, ExerciseFilterChoices choices, QWidget *parent = nullptr);

    // Opens the sheet in a DraggableSheet over context's window (at most 600
    // wide, 90 % of the window's height, dragged down to 50 %), showing
    // state; null when context has no window. OK and Restore close it and
    // clear the keyboard focus; the close button and a tap outside close it.
    static ExerciseFilterSheet *open(QWidget *context, const ExerciseFilterState &state,
                                     ExerciseFilterChoices choices);

    const ExerciseFilterState &state() const { return state_; }
    // The sheet it is shown in, when opened with open().
    DraggableSheet *sheet() const;

    QComboBox *sortBox() const { return sortBox_; }
    FilterTileSection *typeSection() const { return types_; }
    FilterTileSection *mainMuscleSection() const { return mainMuscles_; }
    FilterTileSection *muscleSection() const { return muscles_; }
    FilterTileSection *equipmentSection() const { return equipment_; }
    ToggleButtonGroup *levelGroup() const { return levels_; }
    QPushButton *restoreButton() const { return restore_; }
    QPushButton *okButton() const { return ok_; }

Q_SIGNALS:
    // Every change, Restore included, with the whole new state.
    void stateChanged(const ExerciseFilterState &state);
    // OK, or Restore after it set the defaults: the sheet should close.
    void doneRequested();

private:
    void build();
    void restoreDefaults();
    void showState();
    void changed();

    ExerciseFilterState state_;
    ExerciseFilterChoices choices_;
    QPointer<DraggableSheet> sheet_;
    QWidget *content_ = nullptr;
    QComboBox *sortBox_;
    FilterTileSection *types_;
    FilterTileSection *mainMuscles_;
    FilterTileSection *muscles_;
    FilterTileSection *equipment_;
    ToggleButtonGroup *levels_;
    QPushButton *restore_;
    QPushButton *ok_;
};

} // namespace trevalo
