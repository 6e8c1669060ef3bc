#pragma once

#include "controller/nutrition.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/outlined_field.h"

#include <QFrame>
#include <QPushButton>

#include <optional>

class QToolButton;

namespace trevalo {

// The longest amount text: 9999 grams.
inline constexpr int kAmountMaxLength = 4;

// The six values of a (scaled) food.
NutrientMap foodNutrients(const Food &food);
// The serving size of the catalogue food, none when the catalogue lacks it.
std::optional<qint64> foodServingSize(qint64 foodId);

// A grams field: the suffix "gr" painted at its end while the label floats.
class AmountField : public OutlinedLineEdit {
public:
    explicit AmountField(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString suffix_;
};

// A box with rounded corners tinted with the secondary colour.
class TintedBox : public QWidget {
public:
    explicit TintedBox(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The compact nutrient strip of these values.
QWidget *nutrientStrip(const NutrientMap &nutrients, QWidget *parent);

// Empties a host and shows the widget in it instead.
void replaceHostedWidget(QWidget *host, QWidget *widget);

} // namespace trevalo
