#pragma once

#include "model/exercise.h"
#include "widget/kit/page_scaffold.h"

#include <QColor>
#include <QScrollArea>
#include <QStringList>

#include <vector>

class QBoxLayout;

namespace trevalo {

class Pager;
class PictureInfoCard;

// Strength and any other kind of exercise log lifted weights; stretching and
// cardio do not.
bool showsLiftedWeights(const Exercise &exercise);
// The muscles an exercise's page lists: its own keys in their order, or,
// when it has none or names the catch-all "Todos", every muscle of the
// lookup table but the catch-all.
QStringList involvedMuscleKeys(const Exercise &exercise);
// The marker colour of a level: light green for "1", light amber for "2",
// light red for anything else.
QColor exerciseLevelColor(const QString &level);

// A picture of 80 by 80 over its label: a muscle or type picture, cropped to
// fill, or an equipment picture in a primary-coloured box.
class ExerciseTile : public QWidget {
public:
    enum class Kind { Muscle, Equipment };
    static constexpr int kPicture = 80;

    ExerciseTile(Kind kind, QString key, QString label, bool isPrincipal = false, QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    const QString &key() const { return key_; }
    const QString &label() const { return label_; }
    bool isPrincipal() const { return principal_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The lines of the main-muscle caption over the picture; none without it.
    QStringList captionLines() const;
    // The label as drawn under the picture: wrapped to the label's width, a
    // word too long for it broken, the last line cut with an ellipsis.
    QStringList labelLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont captionFont() const;
    QFont labelFont() const;

    Kind kind_;
    QString key_;
    QString label_;
    bool principal_;
    QImage picture_;
};

// One exercise's page: the picture block, the lifted-weights row where the
// type has one, and the information block; two equal halves when the
// content is wider than 800, one column otherwise.
class ExerciseDetailView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1000;
    static constexpr int kTwoColumnsAbove = 800;

    ExerciseDetailView(const Exercise &exercise, bool infoShown, QWidget *parent = nullptr);

    bool isTwoColumns() const { return twoColumns_; }
    PictureInfoCard *pictureBlock() const { return picture_; }
    QWidget *leftColumn() const { return left_; }
    QWidget *infoBlock() const { return info_; }
    void setInfoShown(bool shown);

Q_SIGNALS:
    void infoToggleRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QWidget *content_;
    QBoxLayout *columns_;
    QWidget *left_;
    PictureInfoCard *picture_;
    QWidget *info_;
    bool twoColumns_ = false;
};

// The catalogue exercises one page at a time, from a copy of the list that
// opened it. Only the page in view and its neighbours exist.
class ExercisePage : public PageScaffold {
    Q_OBJECT
public:
    ExercisePage(std::vector<Exercise> exercises, int startIndex, QWidget *parent = nullptr);

    const std::vector<Exercise> &exercises() const { return exercises_; }
    Pager *pager() const { return pager_; }
    int currentIndex() const;
    // The page of that index, when it exists.
    ExerciseDetailView *view(int index) const;
    // Shown on every exercise until hidden again.
    bool infoShown() const { return infoShown_; }
    void setInfoShown(bool shown);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    ExerciseDetailView *makeView(int index);

    std::vector<Exercise> exercises_;
    Pager *pager_;
    bool infoShown_ = false;
};

} // namespace trevalo
