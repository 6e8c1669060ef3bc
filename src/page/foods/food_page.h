#pragma once

#include "controller/nutrition.h"
#include "model/food.h"
#include "widget/kit/page_scaffold.h"

#include <QScrollArea>

#include <optional>
#include <vector>

class QBoxLayout;
class QPushButton;
class QSlider;
class QSpacerItem;
class QVBoxLayout;

namespace trevalo {

class OutlinedLineEdit;
class Pager;
class PictureInfoCard;

namespace food_amount {
inline constexpr int kStart = 100;
inline constexpr int kMax = 500;
inline constexpr int kSliderStep = 10;

// What typing leaves: the amount, and the text the field must show instead
// of what was typed, if any ("" reads as 0; above 500 is 500).
struct Typed {
    int amount;
    std::optional<QString> replaceText;
};
Typed fromTyped(const QString &text);
// The slider's value on its steps of 10.
int fromSlider(int value);
// The serving button's amount: the serving, or 100 when it is below 1.
int portionOf(const Food &food);
// The slider's place for an amount (a serving above 500 stands at the end).
int sliderPlace(int amount);
// The food's nutrients for the amount in grams: value × amount / 100, the
// integer calories multiplied by the amount before the division. Unrounded.
NutrientMap nutrientsFor(const Food &food, int amount);
} // namespace food_amount

// One food's page: the picture with its title band or information panel,
// and the amount controls over the nutrients for that amount. Wider than
// 800, the picture and the controls stand side by side.
class FoodDetailView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1000;
    static constexpr int kSideBySideAbove = 800;

    FoodDetailView(const Food &food, int amount, int portion, bool infoShown, QWidget *parent = nullptr);

    const Food &food() const { return food_; }
    bool isSideBySide() const { return sideBySide_; }
    PictureInfoCard *pictureBlock() const { return picture_; }
    OutlinedLineEdit *amountField() const { return field_; }
    QPushButton *portionButton() const { return portionButton_; }
    QSlider *slider() const { return slider_; }
    QWidget *nutrientPanel() const { return nutrients_; }
    int amount() const { return amount_; }

    // Shows the amount and the serving (the field, the slider, the nutrients).
    void showInputs(int amount, int portion);
    void setInfoShown(bool shown);

Q_SIGNALS:
    // The user set an amount through the field, the slider or the button.
    void amountChosen(int amount);
    void infoToggleRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setAmount(int amount, bool fromField);
    void arrange();

    Food food_;
    int amount_ = food_amount::kStart;
    int portion_ = food_amount::kStart;
    bool sideBySide_ = false;
    QBoxLayout *columns_;
    QSpacerItem *tail_;
    PictureInfoCard *picture_;
    QWidget *panel_;
    QVBoxLayout *panelColumn_;
    OutlinedLineEdit *field_;
    QPushButton *portionButton_;
    QSlider *slider_;
    QWidget *nutrients_ = nullptr;
};

// The catalogue foods one page at a time, from a copy of the list that
// opened it. Only the page in view and its neighbours exist. The amount is
// set back to 100 g whenever another food comes into view.
class FoodPage : public PageScaffold {
    Q_OBJECT
public:
    FoodPage(std::vector<Food> foods, int initialIndex, QWidget *parent = nullptr);

    const std::vector<Food> &foods() const { return foods_; }
    Pager *pager() const { return pager_; }
    int currentIndex() const;
    FoodDetailView *view(int index) const;
    int amount() const { return amount_; }
    int portion() const { return portion_; }
    bool infoShown() const { return infoShown_; }
    void setInfoShown(bool shown);

    // Amount 100 and the serving of the food at index.
    void reloadInputs(int index);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    FoodDetailView *makeView(int index);

    std::vector<Food> foods_;
    Pager *pager_;
    int amount_ = food_amount::kStart;
    int portion_ = food_amount::kStart;
    bool infoShown_ = false;
};

} // namespace trevalo
