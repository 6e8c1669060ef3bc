#pragma once

#include "controller/global_variables.h"
#include "model/food.h"
#include "page/catalogue_page.h"
#include "widget/kit/draggable_sheet.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>

class QComboBox;

namespace trevalo {

using FoodSnapshot = EntrySnapshot<Food>;

// The sort keys of the food catalogue, in the order the filter sheet offers
// them, with their entry texts.
struct FoodSortKey {
    QString key;
    QString label;
};
std::vector<FoodSortKey> foodSortKeys();
inline const QString kFoodSortDefault = QStringLiteral("name_asc");
inline const QString kFoodTypeAll = QStringLiteral("Todos");

// A copy of the food catalogue with its search keys.
std::shared_ptr<const FoodSnapshot> makeFoodSnapshot(std::vector<Food> foods);

// The indexes of the foods whose title holds the search key (made by
// searchKey) and whose type is the filter ("Todos" lets all through), in
// the sort key's order. Titles compare by UTF-16 code unit as stored. An
// unknown sort key keeps the catalogue's order.
std::vector<int> filterFoods(const FoodSnapshot &foods, const QString &searchKey, const QString &type,
                             const QString &sortKey);

// The texts of a list card's nutrient items.
QString foodEnergyText(const Food &food);
QString foodGramsText(double grams);
// What a list card shows beside its four nutrient icons: the energy, then the
// proteins, carbohydrates and fats in grams, each set apart for display.
QStringList foodCardNutrientTexts(const Food &food);

// The food catalogue as a grid or list of cards, with search, a type filter
// and ten sort orders. Browse mode opens FoodPage on the shown foods;
// multi-select returns the chosen ids (QList<int>), single-select one id.
class FoodListPage : public CatalogueListPage {
    Q_OBJECT
public:
    FoodListPage(bool isMultiSelect, bool isSingleSelect, QWidget *parent = nullptr);

    // Copies the process-wide list and sorts it the default way ahead of an
    // opening; an opening on the same list then reuses that work.
    static void prepareCatalogue();

    QString sortKey() const { return sortKey_; }
    QString typeFilter() const { return typeFilter_; }
    void setSortKey(const QString &key);
    void setTypeFilter(const QString &type);
    // Back to "name_asc" and "Todos"; the search stays.
    void restoreFilters();

    // The shown foods, copied, in the order shown.
    std::vector<Food> filteredFoods() const;
    // The open filter sheet, or null.
    DraggableSheet *filterSheet() const { return sheet_; }

protected:
    bool catalogueDownloading() const override;
    std::shared_ptr<const CatalogueEntries> takeCatalogue() override;
    std::vector<int> filterAndSort() const override;
    void openFilters() override;
    QWidget *detailPage(const std::vector<int> &shownRows, int row) override;

    void paintGridCard(const CardPaint &card) const override;
    void paintListCard(const CardPaint &card) const override;

    void changeEvent(QEvent *event) override;

private:
    QString sortKey_ = kFoodSortDefault;
    QString typeFilter_;
    std::shared_ptr<const FoodSnapshot> foods_;
    LabelMap types_;
    QPointer<DraggableSheet> sheet_;
};

} // namespace trevalo
