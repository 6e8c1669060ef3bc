/*
 * Sorts, filters and draws the food catalogue as grid or list cards. Data runs from the
 * process-wide list into a constant snapshot shared through currentFoods, then through an index
 * order for the sort key, and last through the search and type filter. Foods travel along this
 * path as indexes into the snapshot, not as copies. The setters and the filter sheet change
 * sortKey_ or typeFilter_ and then call refresh. takeCatalogue has to set foods_ before a card is
 * painted, since the painters look their entry up in it.
 */
#include "page/foods/food_list_page.h"

#include "controller/formatting.h"
#include "generated/l10n.h"
#include "page/foods/food_page.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/scroll_wheel.h"
#include "widget/post/nutrition_widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trevalo {

namespace {

// The nutrients a list card shows, in item order.
constexpr std::string_view kCardNutrients[] = {"calories", "proteins", "carbohydrates", "totalFats"};

// The catalogue's order for a sort key; ties keep no particular order.
std::vector<int> sortedFoods(const FoodSnapshot &foods, const QString &sortKey)
{
    // The indexes are sorted rather than the foods, so the snapshot stays untouched and an index
    // means the same food under any sort key.
    std::vector<int> order(std::size_t(foods.size()));
    std::iota(order.begin(), order.end(), 0);
    // Descending order swaps the two operands instead of negating the result, because std::sort
    // needs a comparison that is false for equal values. Calories of 50, 200 and 120 give the
    // order 1, 2, 0 for "calories_desc".
    auto by = [&](auto value, bool descending) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return descending ? value(foods.at(b)) < value(foods.at(a)) : value(foods.at(a)) < value(foods.at(b));
        });
    };
    const auto calories = [](const Food &f) { return f.alimentoCalorias; };
    const auto proteins = [](const Food &f) { return f.alimentoProteinas; };
    const auto carbs = [](const Food &f) { return f.alimentoHidratosDeCarbono; };
    const auto fats = [](const Food &f) { return f.alimentoGrasasTotales; };
    if (sortKey == QLatin1String("name_asc") || sortKey == QLatin1String("name_desc")) {
        // The views point into the titles held by the snapshot and copy no text. They are gathered
        // in entry order, so a position in this vector is also the food's index.
        std::vector<QStringView> titles;
        titles.reserve(foods.entries().size());
        for (const Food &food : foods.entries())
            titles.emplace_back(food.title);
        return codeUnitOrder(titles, sortKey == QLatin1String("name_desc"));
    } else if (sortKey == QLatin1String("calories_desc")) {
        by(calories, true);
    } else if (sortKey == QLatin1String("calories_asc")) {
        by(calories, false);
    } else if (sortKey == QLatin1String("protein_desc")) {
        by(proteins, true);
    } else if (sortKey == QLatin1String("protein_asc")) {
        by(proteins, false);
    } else if (sortKey == QLatin1String("carbs_desc")) {
        by(carbs, true);
    } else if (sortKey == QLatin1String("carbs_asc")) {
        by(carbs, false);
    } else if (sortKey == QLatin1String("fats_desc")) {
        by(fats, true);
    } else if (sortKey == QLatin1String("fats_asc")) {
        by(fats, false);
    }
    // A key that matched no branch arrives here with the order still 0, 1, 2 and so on.
    return order;
}

// Walks the sorted indexes and keeps those that pass both tests, so the result needs no sorting of
// its own. With the order 2, 0, 1 and a search that rejects food 1, the result is 2, 0.
std::vector<int> filterInOrder(const FoodSnapshot &foods, const std::vector<int> &order, const QString &searchKey,
                               const QString &type)
{
    // The "all" filter is recognised by its stored key, not by a translated label, so it works the
    // same in every language.
    const bool allTypes = type == kFoodTypeAll;
    // The flags are looked up by catalogue index, not by position in the order; that is why the
    // loop uses the index itself as subscript.
    const std::vector<char> passing = foods.matchAll(searchKey);
    std::vector<int> shown;
    shown.reserve(order.size());
    for (int index : order) {
        if (passing[std::size_t(index)] && (allTypes || foods.at(index).alimentoTipoDeAlimento == type))
            shown.push_back(index);
    }
    return shown;
}

// The same entry: equal numbers and texts that share their data.
bool sameFood(const Food &a, const Food &b)
{
    // A field that the pages display has to be compared here. If it were left out, a change in
    // that field alone would still count as the same entry, and currentFoods compares lists with
    // this test.
    return a.id == b.id && a.alimentoCalorias == b.alimentoCalorias && a.alimentoRacion == b.alimentoRacion &&
           a.alimentoGrasasTotales == b.alimentoGrasasTotales && a.alimentoGrasasSaturadas == b.alimentoGrasasSaturadas &&
           a.alimentoProteinas == b.alimentoProteinas && a.alimentoHidratosDeCarbono == b.alimentoHidratosDeCarbono &&
           a.alimentoAzucares == b.alimentoAzucares && sameText(a.title, b.title) && sameText(a.content, b.content) &&
           sameText(a.featuredImage, b.featuredImage) && sameText(a.alimentoTipoDeAlimento, b.alimentoTipoDeAlimento) &&
           sameText(a.alimentoMarca, b.alimentoMarca);
}

} // namespace

// The keys must match the strings tested in sortedFoods: a key without a branch there would leave
// the foods unsorted. Labels are built from the language current at the call, so the list is asked
// for again whenever the sheet opens. A plus marks highest first, a minus lowest first.
std::vector<FoodSortKey> foodSortKeys()
{
    const S &s = S::current();
    return {
        {QStringLiteral("name_asc"), s.dropdownNameAsc()},
        {QStringLiteral("name_desc"), s.dropdownNameDesc()},
        {QStringLiteral("calories_desc"), QLatin1Char('+') + s.foodInformationCalories()},
        {QStringLiteral("calories_asc"), QLatin1Char('-') + s.foodInformationCalories()},
        {QStringLiteral("protein_desc"), QLatin1Char('+') + s.foodInformationProteins()},
        {QStringLiteral("protein_asc"), QLatin1Char('-') + s.foodInformationProteins()},
        {QStringLiteral("carbs_desc"), QLatin1Char('+') + s.foodInformationCarbohydrates()},
        {QStringLiteral("carbs_asc"), QLatin1Char('-') + s.foodInformationCarbohydrates()},
        {QStringLiteral("fats_desc"), QLatin1Char('+') + s.foodInformationTotalFats()},
        {QStringLiteral("fats_asc"), QLatin1Char('-') + s.foodInformationTotalFats()},
    };
}

std::shared_ptr<const FoodSnapshot> makeFoodSnapshot(std::vector<Food> foods)
{
    // The three functions tell the generic snapshot how to read a food: its id narrowed to int,
    // its small picture's address and the title.
    return std::make_shared<const FoodSnapshot>(
        std::move(foods), FoodSnapshot::Fields{
                              [](const Food &food) { return int(food.id); },
                              [](const Food &food) { return food.imageUrlMini(); },
                              [](const Food &food) { return food.title; },
                          });
}

std::vector<int> filterFoods(const FoodSnapshot &foods, const QString &searchKey, const QString &type,
                             const QString &sortKey)
{
    // Sorts afresh on every call. The page itself goes through filterAndSort, which takes the
    // order from the snapshot instead.
    return filterInOrder(foods, sortedFoods(foods, sortKey), searchKey, type);
}

// Writes the shortest digits that read back as the same number, then adds ".0" to whole ones: 12
// becomes "12.0" while 0.3 stays "0.3". The test for "e" leaves exponent forms alone, and the one
// for "n" leaves "nan" and "inf" alone.
QString foodGramsText(double grams)
{
    QString text = QString::number(grams, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString foodEnergyText(const Food &food)
{
    return nutrientEnergyText(double(food.alimentoCalorias));
}

QStringList foodCardNutrientTexts(const Food &food)
{
    // The texts below must keep the order of kCardNutrients, because paintListCard pairs icon and
    // text by position.
    const QString gr = QLatin1Char(' ') + S::current().foodSufixGr();
    return {
        isolated(foodEnergyText(food)),
        isolated(foodGramsText(food.alimentoProteinas) + gr),
        isolated(foodGramsText(food.alimentoHidratosDeCarbono) + gr),
        isolated(foodGramsText(food.alimentoGrasasTotales) + gr),
    };
}

// --- page ---

FoodListPage::FoodListPage(bool isMultiSelect, bool isSingleSelect, QWidget *parent)
    : CatalogueListPage(
          Setup{
              [] { return S::current().foodsSectionLabel(); },
              [] { return S::current().textfieldFoodSearchLabel(); },
              0.7,
              4.0,
              isMultiSelect,
              isSingleSelect,
          },
          parent),
      types_(globalMapFoodType())
{
    setObjectName(QStringLiteral("foodListPage"));
    // The first key of the type map is the starting filter; kFoodTypeAll steps in when the map is
    // empty.
    typeFilter_ = types_.keys().value(0, kFoodTypeAll);
    // Called from this constructor because virtual calls made while the base class is being
    // constructed would not reach the overrides here. By now the type filter is set as well.
    startWaiting();
}

bool FoodListPage::catalogueDownloading() const
{
    // A list that already has entries does not count as downloading, even while the loading flag
    // is set.
    return globalListFoods.empty() && globalLoadingFoods;
}

namespace {

// The copy of the process-wide list, shared by every opening while the list
// holds the same entries.
std::shared_ptr<const FoodSnapshot> currentFoods()
{
    // Created on the first call and kept for the rest of the run. A page that took an earlier
    // snapshot keeps it alive through its own shared pointer, so a newer copy does not disturb it.
    static SnapshotCache<Food> copies;
    return copies.get(globalListFoods, sameFood, makeFoodSnapshot);
}

} // namespace

void FoodListPage::prepareCatalogue()
{
    if (globalListFoods.empty())
        return;
    const std::shared_ptr<const FoodSnapshot> foods = currentFoods();
    const QString key = kFoodSortDefault;
    // The order is filed under the same key that a new page starts with, which lets filterAndSort
    // find it there.
    foods->order(key, [&foods, &key] { return sortedFoods(*foods, key); });
}

std::shared_ptr<const CatalogueEntries> FoodListPage::takeCatalogue()
{
    // The page keeps the very snapshot it hands to the base class, so that entry indexes coming
    // back in paint calls and rows refer to the same foods.
    foods_ = currentFoods();
    return foods_;
}

std::vector<int> FoodListPage::filterAndSort() const
{
    // Before takeCatalogue has run there is nothing to index, so no rows are shown.
    if (!foods_)
        return {};
    const FoodSnapshot &foods = *foods_;
    const QString key = sortKey_;
    // The sort belongs to the snapshot and the key. Search text and type are applied afterwards,
    // so changing them does not call for another order.
    const std::vector<int> &order = foods.order(key, [&foods, &key] { return sortedFoods(foods, key); });
    return filterInOrder(foods, order, searchKey(), typeFilter_);
}

std::vector<Food> FoodListPage::filteredFoods() const
{
    return foods_ ? foods_->pick(shownRows()) : std::vector<Food>();
}

void FoodListPage::setSortKey(const QString &key)
{
    // The combo box reports a choice even when the current entry is picked again; this return
    // spares a refresh for it.
    if (key == sortKey_)
        return;
    sortKey_ = key;
    refresh();
}

void FoodListPage::setTypeFilter(const QString &type)
{
    if (type == typeFilter_)
        return;
    typeFilter_ = type;
    refresh();
}

void FoodListPage::restoreFilters()
{
    // Both fields are set directly, then refreshed once. Going through the two setters could
    // refresh twice and pass through a half-restored state.
    sortKey_ = kFoodSortDefault;
    typeFilter_ = types_.keys().value(0, kFoodTypeAll);
    refresh();
}

QWidget *FoodListPage::detailPage(const std::vector<int> &shownRows, int row)
{
    if (!foods_)
        return nullptr;
    // The row counts within the shown foods, not within the catalogue. With shown rows 5, 2, 9 and
    // row 1, the new page holds three foods and opens on catalogue entry 2.
    return new FoodPage(foods_->pick(shownRows), row);
}

void FoodListPage::changeEvent(QEvent *event)
{
    CatalogueListPage::changeEvent(event);
    // The map carries labels in one language, so it is fetched again. The chosen filter is held as
    // a key and survives the change.
    if (event->type() == QEvent::LanguageChange)
        types_ = globalMapFoodType();
}

namespace {

// A labelled drop-down of the filter sheet.
QComboBox *addDropDown(QVBoxLayout *column, QWidget *parent, const QString &icon, const QString &label,
                       const QString &objectName)
{
    auto *caption = new QHBoxLayout;
    auto *iconLabel = new QLabel(parent);
    iconLabel->setPixmap(themedIcon(icon).pixmap(20, 20));
    caption->addWidget(iconLabel);
    auto *text = new QLabel(label, parent);
    caption->addWidget(text, 1);
    column->addLayout(caption);
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    // A combo box normally changes its choice when the wheel turns over it, which here would
    // refilter the list while someone merely scrolls.
    leaveWheelToPage(combo);
    column->addWidget(combo);
    return combo;
}

} // namespace

void FoodListPage::openFilters()
{
    // The guarded pointer becomes null once the sheet is destroyed, so this blocks a second sheet
    // but not a later opening.
    if (sheet_)
        return;
    const S &s = S::current();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QComboBox *order = addDropDown(column, body, QStringLiteral("sort"), s.dropdownOrderByLabel(),
                                   QStringLiteral("orderDropDown"));
    for (const FoodSortKey &entry : foodSortKeys())
        order->addItem(entry.label, entry.key);
    // findData gives -1 for a key that is not offered; the maximum turns that into the first entry
    // instead of an empty box.
    order->setCurrentIndex(std::max(0, order->findData(sortKey_)));
    // activated reports choices made by the user and not setCurrentIndex, so filling the box
    // causes no refresh. A choice takes effect at once, while the sheet is still open.
    connect(order, &QComboBox::activated, this, [this, order](int index) { setSortKey(order->itemData(index).toString()); });

    column->addSpacing(8);
    QComboBox *type = addDropDown(column, body, QStringLiteral("filter"), s.foodTypeLabel(),
                                  QStringLiteral("typeDropDown"));
    for (const auto &[key, label] : types_.entries())
        type->addItem(label, key);
    type->setCurrentIndex(std::max(0, type->findData(typeFilter_)));
    connect(type, &QComboBox::activated, this, [this, type](int index) { setTypeFilter(type->itemData(index).toString()); });

    column->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    auto *restore = new QPushButton(s.buttonRestore(), body);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setProperty("variant", "outlined");
    auto *ok = new QPushButton(s.buttonOk(), body);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(restore, 1);
    buttons->addWidget(ok, 1);
    column->addLayout(buttons);
    column->addStretch(1);

    sheet_ = openTitledSheet(this, &S::buttonFilter, body, 16, 600);
    if (!sheet_)
        return;
    sheet_->setObjectName(QStringLiteral("foodFilterSheet"));
    // The buttons hold their own guarded pointer to this sheet, so they never dismiss a later one
    // stored in sheet_, and they find null if this one is already gone.
    QPointer<DraggableSheet> sheet = sheet_;
    connect(restore, &QPushButton::clicked, this, [this, sheet] {
        restoreFilters();
        if (sheet)
            sheet->dismiss();
        dropFocus();
    });
    // Nothing is applied here, as the drop-downs have already set the sort key and the type.
    connect(ok, &QPushButton::clicked, this, [this, sheet] {
        if (sheet)
            sheet->dismiss();
        dropFocus();
    });
}

// --- cards ---

namespace {

constexpr int kPadding = 6;

QFont cardFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A small icon and its text on one line.
void nutrientItem(QPainter &p, const QRectF &box, const QString &icon, const QString &text, const QColor &color)
{
    // The icon is 14 pixels square or as tall as the box if that is less, centred vertically. In a
    // box 20 high the text starts 18 from its left edge.
    const qreal side = std::min<qreal>(14, box.height());
    const QRectF iconBox(box.left(), box.center().y() - side / 2, side, side);
    cardpaint::icon(p, iconBox, icon, color);
    cardpaint::line(p, box.adjusted(side + 4, 0, 0, 0), text);
}

} // namespace

void FoodListPage::paintGridCard(const CardPaint &card) const
{
    QPainter &p = *card.painter;
    // card.entry is an index into the snapshot, not a row on screen.
    const Food &food = foods_->at(card.entry);
    const QRectF box = card.box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    p.setFont(cardFont(font(), 11, false));
    const qreal typeHeight = p.fontMetrics().height();
    cardpaint::line(p, QRectF(box.left(), box.top(), box.width(), typeHeight),
                    types_.labelOr(food.alimentoTipoDeAlimento, food.alimentoTipoDeAlimento), Qt::AlignCenter);
    p.setFont(cardFont(font(), 12, true));
    const qreal titleHeight = p.fontMetrics().height();
    const QRectF titleBox(box.left(), box.bottom() - titleHeight, box.width(), titleHeight);
    // The picture takes what the type line above and the title below leave over, with gaps of 4.
    // An inner height of 150 with lines of 14 and 16 leaves 112; on a very low card the height
    // stops at zero instead of turning negative.
    const QRectF picture(box.left(), box.top() + typeHeight + 4, box.width(),
                         std::max<qreal>(0, titleBox.top() - 4 - (box.top() + typeHeight + 4)));
    cardpaint::picture(p, picture, card.picture, 10);
    cardpaint::line(p, titleBox, food.title, Qt::AlignCenter);
}

void FoodListPage::paintListCard(const CardPaint &card) const
{
    QPainter &p = *card.painter;
    const Food &food = foods_->at(card.entry);
    const QRectF box = card.box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const qreal side = box.height();
    cardpaint::picture(p, QRectF(box.left(), box.top(), side, side), card.picture, 8);
    const QRectF text = box.adjusted(side + 8, 0, 0, 0);
    // Three equal rows: the title, then two rows of two nutrients.
    const qreal third = text.height() / 3;
    p.setFont(cardFont(font(), 13, true));
    cardpaint::line(p, QRectF(text.left(), text.top(), text.width(), third), food.title);
    p.setFont(cardFont(font(), 11, false));
    // Icons are tinted with the pen's colour so that they match the text beside them.
    const QColor color = p.pen().color();
    const qreal half = text.width() / 2;
    const QStringList items = foodCardNutrientTexts(food);
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the quotient the row. In a text area 200 wide and 60
        // high, item 3 lands 100 to the right and 40 down, 96 wide.
        const QRectF itemBox(text.left() + (i % 2) * half, text.top() + third * (1 + i / 2), half - 4, third);
        nutrientItem(p, itemBox, nutrientIconAsset(kCardNutrients[i]), items[i], color);
    }
}

} // namespace trevalo
