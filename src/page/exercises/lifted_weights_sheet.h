#pragma once

#include "model/json.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <set>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace trevalo {

class AppDialog;
class CalculatorField;
class LiftedWeightsRow;
class Navigator;

// The entry sheet of the lifted-weights log: a new weight with its
// repetitions, the saved entries and their delete buttons, and a banner
// with the outcome of the last save or delete. It works on a copy of the
// row's entries and hands each list it reloads to the row as well.
class LiftedWeightsSheet : public QWidget {
    Q_OBJECT
public:
    LiftedWeightsSheet(int exerciseId, Json entries, std::shared_ptr<std::set<qint64>> deletingIds,
                       LiftedWeightsRow *row, Navigator *navigator, QWidget *parent = nullptr);

    int exerciseId() const { return exerciseId_; }
    const Json &entries() const { return entries_; }
    // "Saved weights (n)".
    QString title() const;
    QString bannerMessage() const { return bannerMessage_; }
    bool bannerSuccess() const { return bannerSuccess_; }
    bool isSaving() const { return saving_; }

    CalculatorField *weightField() const { return weight_; }
    QLineEdit *repsField() const;
    QPushButton *saveButton() const { return save_; }
    QPushButton *oneRepMaxButton() const { return oneRepMax_; }
    // The delete button of the entry at that place of the list shown; null
    // while that entry's deletion runs.
    QToolButton *deleteButton(int index) const;

    // The Save button: empty fields give the error banner, else saveWeight.
    void pressSave();
    // Validates and sends the typed entry.
    QCoro::Task<> saveWeight();
    // Confirms, then deletes the entry.
    QCoro::Task<> deleteEntry(Json entry);
    // The one-repetition-maximum calculator as a page; the sheet waits
    // hidden until it closes.
    QCoro::Task<> openOneRepMax();

Q_SIGNALS:
    void titleChanged(const QString &title);

private:
    void showBanner(const QString &message, bool success);
    void refreshSaving();
    void rebuildList();
    void setEntries(Json entries);

    int exerciseId_;
    Json entries_;
    std::shared_ptr<std::set<qint64>> deletingIds_;
    QPointer<LiftedWeightsRow> row_;
    QPointer<Navigator> navigator_;
    QString bannerMessage_;
    bool bannerSuccess_ = false;
    bool saving_ = false;

    QWidget *banner_;
    CalculatorField *weight_;
    QLineEdit *reps_;
    QPushButton *save_;
    QWidget *saveProgress_;
    QPushButton *oneRepMax_;
    QWidget *list_;
    QVBoxLayout *listLayout_;
};

// Opens the entry sheet over context's window (90 %, dragged between 50 %
// and 90 %); null when context has no window.
LiftedWeightsSheet *openLiftedWeightsSheet(LiftedWeightsRow *row, int exerciseId, const Json &entries,
                                           std::shared_ptr<std::set<qint64>> deletingIds);

// "New record!": how to have the weight verified, with the contact tiles
// and a Close button. Returns at once.
AppDialog *showNewRecordDialog(QWidget *context);

} // namespace trevalo
