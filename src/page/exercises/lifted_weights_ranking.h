#pragma once

#include "model/json.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QStackedWidget;
class QTabWidget;

namespace trevalo {

class LiftedWeightsRow;
class Navigator;

// A ranked user's round picture (radius 24), fetched from its address; the
// missing-user picture while there is none.
class RankingAvatar : public QWidget {
    Q_OBJECT
public:
    explicit RankingAvatar(QString url, QWidget *parent = nullptr);

    const QImage &picture() const { return picture_; }
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetch(QString url);

    QImage picture_;
};

// One list of the ranking in the order received: position, user name,
// weight with repetitions, date; a tap opens that user's profile.
QWidget *rankingTab(const Json &list, Navigator *navigator, QWidget *parent = nullptr);

// The ranking sheet's body: the ranking of the exercise, asked for when it
// is made, in a Male and a Female tab.
class LiftedWeightsRankingSheet : public QWidget {
    Q_OBJECT
public:
    enum class Shows { Loading, Error, Lists };

    LiftedWeightsRankingSheet(int exerciseId, Navigator *navigator, QWidget *parent = nullptr);

    Shows shows() const { return shows_; }
    QTabWidget *tabs() const { return tabs_; }

Q_SIGNALS:
    void closeRequested();

private:
    QCoro::Task<> load();

    int exerciseId_;
    QPointer<Navigator> navigator_;
    Shows shows_ = Shows::Loading;
    QStackedWidget *stack_;
    QTabWidget *tabs_ = nullptr;
};

// Opens the ranking sheet over the row's window (90 %, 50 % to 90 %); null
// when the row has no window.
LiftedWeightsRankingSheet *openRankingSheet(LiftedWeightsRow *row, int exerciseId);

// Opens a user's profile. There is no profile page of its own yet: this
// pushes the route table's "/profile" with a record that holds only the
// user name.
QCoro::Task<> openUserProfile(QWidget *inSheet, Navigator *navigator, QString username);

} // namespace trevalo
