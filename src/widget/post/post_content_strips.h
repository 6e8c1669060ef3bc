#pragma once

#include "model/diet.h"
#include "model/training.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace trevalo {

// A row of equal tiles that scrolls sideways, the first at the leading end;
// each tile is made by makeTile(index) when it first comes into view.
class LazyTileStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    LazyTileStrip(int count, QSize tileSize, std::function<QWidget *(int index)> makeTile, QWidget *parent = nullptr);

    int count() const { return int(tiles_.size()); }
    // The tile at index once made; null before.
    QWidget *tile(int index) const;
    int madeCount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeVisibleTiles();
    // Where the tile at index stands in the row.
    QRect tileRect(int index) const;
    void fitHeight();

    QSize tileSize_;
    std::function<QWidget *(int)> makeTile_;
    std::vector<QPointer<QWidget>> tiles_;
    QWidget *row_;
};

// One tile of a strip: a picture covering it (or, without one, a dark block
// with the placeholder icon) and, with texts, a translucent dark layer over
// it holding them, a line each (two for a long one where the lines stack
// in the middle with room to spare); the last of several is a count, whose
// number always shows. A tappable tile emits tapped on a click, or on Enter
// or Space while it has the focus.
class StripTile : public QWidget {
    Q_OBJECT
public:
    enum class Texts { Spread, Centred };

    StripTile(QString source, QString placeholderIcon, QStringList texts, Texts placement, bool tappable,
              QWidget *parent = nullptr);

    const QString &source() const { return source_; }
    // The picture is fetched (else the placeholder shows).
    bool hasPicture() const;
    const QString &placeholderIcon() const { return placeholderIcon_; }
    const QStringList &texts() const { return texts_; }
    bool isTappable() const { return tappable_; }

    // A line of text as the tile draws it: what shows of it, in which font,
    // centred in box (in the tile's coordinates).
    struct TextLine {
        QString shown;
        QFont font;
        QRect box;
    };
    // The lines for the tile's present size and font; none without texts.
    std::vector<TextLine> textLines() const;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString source_;
    QString placeholderIcon_;
    QStringList texts_;
    bool tappable_;
    bool pressed_ = false;
    QWidget *picture_ = nullptr;
    QWidget *layer_ = nullptr;
};

// The days of a training as tiles; a tap opens the day viewer there.
class TrainingDayContainer : public LazyTileStrip {
    Q_OBJECT
public:
    static constexpr int kHeight = 100;

    TrainingDayContainer(std::vector<TrainingDay> days, bool isMine, QWidget *parent = nullptr);

    const std::vector<TrainingDay> &days() const { return days_; }
    bool isMine() const { return isMine_; }
    // The training the days belong to: a screen reader reads it before
    // each day.
    void setTrainingTitle(const QString &title);
    StripTile *buildTrainingDayItem(int index);
    // Opens the day viewer at index.
    virtual void showTrainingDayDialog(int index);

    // The catalogue picture of the day's first exercise; empty when the day
    // has none or the catalogue lacks it.
    static QString dayPictureSource(const TrainingDay &day);

private:
    QString tileName(const StripTile *tile) const;

    std::vector<TrainingDay> days_;
    bool isMine_;
    QString trainingTitle_;
};

// The meals of a diet as tiles; a tap opens the meal viewer there.
class DietMealContainer : public LazyTileStrip {
    Q_OBJECT
public:
    static constexpr int kHeight = 100;

    explicit DietMealContainer(std::vector<DietMeal> meals, QWidget *parent = nullptr);

    const std::vector<DietMeal> &meals() const { return meals_; }
    StripTile *buildDietMealItem(int index);
    // Opens the meal viewer at index.
    virtual void showDietMealDialog(int index);

    // The catalogue picture of the first food of the meal's first option;
    // empty when there is none or the catalogue lacks it.
    static QString mealPictureSource(const DietMeal &meal);

private:
    std::vector<DietMeal> meals_;
};

// The photos of a check as tiles; a tap on a web photo opens the photo
// viewer there, with the whole list.
class CheckImageContainer : public LazyTileStrip {
    Q_OBJECT
public:
    static constexpr int kHeight = 140;
    static constexpr int kTileWidth = 100;

    explicit CheckImageContainer(QStringList urls, QWidget *parent = nullptr);

    const QStringList &urls() const { return urls_; }
    // Opens the photo viewer at index.
    virtual void showImageDialog(int index);

private:
    QStringList urls_;
};

} // namespace trevalo
