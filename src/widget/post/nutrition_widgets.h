#pragma once

#include "controller/nutrition.h"
#include "model/diet.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace trevalo {

// The texts of the nutrient summaries: energy as kilojoules and
// kilocalories side by side, both whole numbers (kJ = kcal × 4.184), and
// grams with two decimals.
QString nutrientEnergyText(double kilocalories);
QString nutrientGramsText(double grams);
// The text of one NutrientMap key.
QString nutrientText(const NutrientMap &nutrients, std::string_view key);
// The icon asset of one NutrientMap key.
QString nutrientIconAsset(std::string_view key);
// The name of one NutrientMap key ("Proteins"), in the interface language.
QString nutrientName(std::string_view key);
// A value read with its nutrient's name ("Proteins: 12.00 g"), for screen
// readers.
QString nutrientSpokenText(const NutrientMap &nutrients, std::string_view key);

// One item of the nutrient group: the icon in the inverse-surface colour, a
// gap of 2 and the text, cut with an ellipsis. Named after its key. Screen
// readers read `spokenText` when given, the text otherwise.
class NutrientItem : public QWidget {
public:
    NutrientItem(const QString &iconAsset, const QString &text, bool compact, QWidget *parent = nullptr,
                 const QString &spokenText = {});

    const QString &text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString iconAsset_;
    QString text_;
    qreal iconSize_;
};

struct NutritionsOptions {
    bool compact = false;
    // Takes the place of the meals' totals.
    std::optional<NutrientMap> nutrients;
};

// The six nutrient items of the meals (or of options.nutrients), in a row
// that wraps as needed.
QWidget *totalNutritionsDiet(QWidget *context, const std::vector<DietMeal> &meals, NutritionsOptions options = {});

// Two rows of three labelled items: energy, total fats, saturated fats;
// proteins, carbohydrates, sugars. Each is an InfoTile named after its key.
QWidget *totalNutritionsDietExpanded(QWidget *context, const NutrientMap &nutrients);

} // namespace trevalo
