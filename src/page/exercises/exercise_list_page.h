#pragma once

#include "model/exercise.h"
#include "page/catalogue_page.h"
#include "page/exercises/exercise_filter_sheet.h"
#include "page/exercises/exercise_filters.h"

#include <QColor>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace trevalo {

using ExerciseSnapshot = EntrySnapshot<Exercise>;

// A copy of the exercise catalogue with its search keys.
std::shared_ptr<const ExerciseSnapshot> makeExerciseSnapshot(std::vector<Exercise> exercises);

// The edge colour of a card: green for level "1", yellow for "2", red for
// anything else.
QColor exerciseLevelEdgeColor(const QString &level);

// The texts of an exercise's cards; a key a map lacks shows as stored.
struct ExerciseCardTexts {
    QString heading;    // grid header: "Cardio" for cardio, else the main muscle
    QString type;       // type label
    QString mainMuscle; // main muscle label
    QString equipment;  // equipment labels joined by ", "
};
ExerciseCardTexts exerciseCardTexts(const Exercise &exercise, const ExerciseFilterChoices &choices);

// The exercise catalogue as a grid or list of cards, with search, the
// exercise filters and their sort orders. Browse mode opens ExercisePage on
// the shown exercises; multi-select returns the chosen ids (QList<int>),
// single pick one id.
class ExerciseListPage : public CatalogueListPage {
    Q_OBJECT
public:
    ExerciseListPage(bool isMultiSelection, bool isSingleSelection, QWidget *parent = nullptr);

    // Copies the process-wide list ahead of an opening; an opening on the
    // same list then reuses the copy.
    static void prepareCatalogue();

    const ExerciseFilterState &filters() const { return filters_; }
    void setFilters(const ExerciseFilterState &state);
    const ExerciseFilterChoices &choices() const { return choices_; }

    // The shown exercises, copied, in the order shown.
    std::vector<Exercise> filteredExercises() const;
    // The open filter sheet, or null.
    ExerciseFilterSheet *filterSheet() const { return sheet_; }

protected:
    bool catalogueDownloading() const override;
    std::shared_ptr<const CatalogueEntries> takeCatalogue() override;
    std::vector<int> filterAndSort() const override;
    void openFilters() override;
    QWidget *detailPage(const std::vector<int> &shownRows, int row) override;

    void paintGridCard(const CardPaint &card) const override;
    void paintListCard(const CardPaint &card) const override;

private:
    // The labels stay in the language of the page's creation.
    ExerciseFilterChoices choices_;
    ExerciseFilterState filters_;
    std::shared_ptr<const ExerciseSnapshot> exercises_;
    // The rows that pass the filters, sorted; made again after a change.
    mutable std::optional<std::vector<int>> passing_;
    QPointer<ExerciseFilterSheet> sheet_;
};

} // namespace trevalo
