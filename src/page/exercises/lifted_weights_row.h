#pragma once

#include "model/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <set>

class QToolButton;

namespace trevalo {

class DraggableSheet;
class LiftedWeightsSheet;
class LiftedWeightsRankingSheet;

// Reading the entries of the lifted-weights log and ranking. The texts are
// for display: each value is isolated (see isolated()).
namespace lifts {

// "kg" or "lb" for the signed-in user's unit system; "kg" for any other,
// since the weights are then shown and read as kilograms.
QString unitLabel();
// The entry's "weight" (kilograms as text) in the user's unit with one
// decimal and the unit label: "80.5 kg"; "" for the number when unreadable.
QString weightText(const Json &entry);
// The entry's "repetitions" as it came ("" when absent).
QString repetitionsText(const Json &entry);
// The entry's "date" through formatDate, without the time.
QString dateText(const Json &entry);
// The row's text for the first entry of the list: "80.5 kg (x5)"; "" for
// an empty list.
QString lastWeightText(const Json &entries);
// The entry's "id" when it is a text holding a positive integer.
std::optional<qint64> entryId(const Json &entry);
// The typed weight turned into the kilograms to send, two decimals, so that
// it shows again as typed: 100 lb is 45.36 kg, shown as 100.0 lb. None when
// the text is no number or below 0.
std::optional<double> typedWeightInKg(const QString &typed);

} // namespace lifts

// The signed-in user's log of lifted weights for one catalogue exercise: a
// row with the latest entry between a button that opens the entry sheet and
// one that opens the ranking sheet.
class LiftedWeightsRow : public QWidget {
    Q_OBJECT
public:
    explicit LiftedWeightsRow(int exerciseId, QWidget *parent = nullptr);

    int exerciseId() const { return exerciseId_; }
    // Shows another exercise's log (the stopwatch moves on): reloads when
    // the id differs; a reply still due for the former one is dropped.
    void setExerciseId(int exerciseId);

    bool isLoading() const { return loading_; }
    const Json &entries() const { return entries_; }
    QString lastWeightText() const { return lastWeight_; }
    // The entry ids whose deletion runs; they outlast the entry sheet.
    const std::shared_ptr<std::set<qint64>> &deletingIds() const { return deletingIds_; }

    QToolButton *logButton() const { return logButton_; }
    QToolButton *rankingButton() const { return rankingButton_; }

    // Reloads the log; a failure leaves it empty.
    QCoro::Task<> refreshLiftedWeight();
    // The entry sheet over the window, with the entries as they are now.
    LiftedWeightsSheet *showLiftedWeightsDialog();
    // The ranking sheet over the window.
    LiftedWeightsRankingSheet *showRankingDialog();

    // A list the entry sheet reloaded for that exercise; ignored when the
    // row shows another exercise by now.
    void applyEntries(int exerciseId, const Json &entries);

Q_SIGNALS:
    // An entry's deletion started or ended.
    void deletingChanged();

private:
    void rebuild();

    int exerciseId_;
    bool loading_ = true;
    Json entries_ = Json::array();
    QString lastWeight_;
    quint64 loadSerial_ = 0;
    std::shared_ptr<std::set<qint64>> deletingIds_ = std::make_shared<std::set<qint64>>();

    QWidget *progress_;
    QWidget *content_;
    QToolButton *logButton_;
    QToolButton *rankingButton_;
    QWidget *middleHost_;
    QWidget *middle_ = nullptr;
};

} // namespace trevalo
