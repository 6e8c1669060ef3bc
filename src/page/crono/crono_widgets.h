#pragma once

#include "model/exercise.h"
#include "model/training.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace trevalo {

class SchemeText;

class CronoEngine;
class LiftedWeightsRow;

// The running exercise: the estimate and the elapsed time, its picture with
// the rest hand, the info button, the level badge, the title (and the
// description while the info is open), and below it the lifted-weights row
// for strength exercises.
class ExercisePanel : public QWidget {
    Q_OBJECT
public:
    explicit ExercisePanel(QWidget *parent = nullptr);

    void showState(const CronoEngine &engine, qint64 estimate, bool showInfo);

    QLabel *durationLabel() const { return duration_; }
    QLabel *actualLabel() const { return actual_; }
    QToolButton *infoButton() const { return info_; }
    QWidget *restHand() const { return hand_; }
    LiftedWeightsRow *liftedWeightsRow() const { return lifts_; }
    QLabel *titleLabel() const { return title_; }
    SchemeText *descriptionLabel() const { return description_; }
    QLabel *levelLabel() const { return level_; }
    QWidget *picture() const { return picture_; }
    // Where the picture stands in its box: the whole picture at its own
    // proportions once they are known, else the whole box.
    QRect pictureRect() const;

Q_SIGNALS:
    void infoToggled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeOverlays();
    QSize pictureSize() const;

    QLabel *duration_;
    QLabel *actual_;
    QWidget *pictureBox_;
    QWidget *picture_ = nullptr;
    QWidget *hand_;
    QToolButton *info_;
    QFrame *badge_;
    QLabel *level_;
    QFrame *caption_;
    QLabel *title_;
    SchemeText *description_;
    QWidget *gap_;
    LiftedWeightsRow *lifts_ = nullptr;
    QString shownPicture_;
    QString shownLevel_;
    bool shownInfo_ = false;
};

// The dial: the running phase's ring with the seconds left, the phase, the
// back, pause and forward buttons and the exercise and set numbers; the
// repetitions of the set at the top right for strength exercises. A tap on
// the ring outside the buttons skips the phase.
class CronoDial : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 400;

    explicit CronoDial(QWidget *parent = nullptr);

    void showState(const CronoEngine &engine);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {kMaxSide, kMaxSide}; }

    QToolButton *backButton() const { return back_; }
    QToolButton *pauseButton() const { return pause_; }
    QToolButton *forwardButton() const { return forward_; }
    // What the dial shows, for tests and the accessibility name.
    const QString &remainingText() const { return remaining_; }
    const QString &phaseText() const { return phase_; }
    const QString &repetitionsText() const { return repetitions_; }
    QString exerciseCount() const { return exerciseCount_; }
    QString setCount() const { return setCount_; }
    // The columns of the exercise and set counts (their width; the rows are
    // the painter's): the exercise count leads.
    QRect exerciseCountColumn() const;
    QRect setCountColumn() const;
    double progress() const { return progress_; }
    // The centre square that takes the taps.
    QRect centre() const;

Q_SIGNALS:
    void previousPressed();
    void pausePressed();
    void nextPressed();
    void centreTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect buttonRow() const;

    QToolButton *back_;
    QToolButton *pause_;
    QToolButton *forward_;
    QString remaining_;
    bool lastSeconds_ = false;
    QString phase_;
    QString repetitions_;
    QString exerciseCount_;
    QString setCount_;
    double progress_ = 0;
    bool pressed_ = false;
};

// One card of the entry strip.
class EntryCard : public QFrame {
    Q_OBJECT
public:
    EntryCard(const TrainingExercise &entry, int index, QWidget *parent = nullptr);
    int index() const { return index_; }
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);

Q_SIGNALS:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int index_;
    bool current_ = false;
    bool pressed_ = false;
};

// The run list as a horizontally scrolling row of cards.
class EntryStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit EntryStrip(const std::vector<TrainingExercise> &runList, QWidget *parent = nullptr);
    void setCurrent(int index);
    const std::vector<EntryCard *> &cards() const { return cards_; }

Q_SIGNALS:
    void entryTapped(int index);

private:
    std::vector<EntryCard *> cards_;
    int current_ = -1;
};

} // namespace trevalo
