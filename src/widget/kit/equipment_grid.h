#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

class QPushButton;

namespace trevalo {

// One equipment entry offered: its stored key and its label.
using EquipmentOption = std::pair<QString, QString>;

// The equipment the user may choose, in the lookup's order, without "Ninguno".
std::vector<EquipmentOption> offeredEquipment();

// The chosen equipment keys, in the order of choice. Keys that are not
// offered stay in the choice and count towards it.
class EquipmentChoice {
public:
    explicit EquipmentChoice(std::vector<EquipmentOption> options) : options_(std::move(options)) {}

    const std::vector<EquipmentOption> &options() const { return options_; }
    const QStringList &keys() const { return keys_; }
    void setKeys(QStringList keys) { keys_ = std::move(keys); }
    bool contains(const QString &key) const { return keys_.contains(key); }

    // A tapped tile: removed when chosen, else appended at the end.
    void toggle(const QString &key);
    // As many keys chosen as there are options: the button reads "Deselect all".
    bool allChosen() const { return keys_.size() == qsizetype(options_.size()); }
    // "Deselect all" empties the choice; "Select all" takes every option in order.
    void toggleAll();

private:
    std::vector<EquipmentOption> options_;
    QStringList keys_;
};

// One tile of the grid: the entry's picture over its label. A screen reader
// reads it as a toggle button, pressed while the entry is chosen.
class EquipmentTile : public QAbstractButton {
    Q_OBJECT
public:
    EquipmentTile(EquipmentOption option, QWidget *parent);

    const QString &key() const { return option_.first; }
    const QString &label() const { return option_.second; }
    void setChosen(bool chosen, bool editing);
    bool isChosen() const { return chosen_; }
    bool isEditing() const { return editing_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EquipmentOption option_;
    bool chosen_ = false;
    bool editing_ = false;
};

// The equipment tiles in as many columns as 75-wide columns fit, cells 0.8
// times as wide as high, taking the height its rows need. Taps change the
// choice only while editing.
class EquipmentGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 75;
    static constexpr double kAspectRatio = 0.8;

    explicit EquipmentGrid(std::vector<EquipmentOption> options, QWidget *parent = nullptr);

    static int columnsFor(int width);
    int columns() const { return columnsFor(width()); }

    const EquipmentChoice &choice() const { return choice_; }
    const QStringList &selection() const { return choice_.keys(); }
    void setSelection(QStringList keys);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    // The "Select all" / "Deselect all" press; ignored while not editing.
    void toggleAll();
    const QList<EquipmentTile *> &tiles() const { return tiles_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A tap, "Select all" / "Deselect all", or setSelection.
    void selectionChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void placeTiles();

    EquipmentChoice choice_;
    QList<EquipmentTile *> tiles_;
    bool editing_ = true;
};

// The equipment heading (a dumbbell, the title, the "Select all" button)
// over the grid; the button works only while editing.
class EquipmentPicker : public QWidget {
    Q_OBJECT
public:
    explicit EquipmentPicker(int titlePixelSize, QWidget *parent = nullptr);

    EquipmentGrid *grid() const { return grid_; }
    QPushButton *selectAllButton() const { return selectAll_; }
    void setEditing(bool editing);

private:
    void refreshButton();

    EquipmentGrid *grid_;
    QPushButton *selectAll_;
};

} // namespace trevalo
