/*
 * Shared pieces for showing diets: food values as a nutrient map, a serving size lookup, a grams
 * field and a tinted box that paint themselves, and a way to exchange what a host widget shows. A
 * caller keeps the host in its layout and passes each newly built widget to replaceHostedWidget,
 * which disposes of the one before.
 */
#include "page/diets/diet_meal_widgets.h"

#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"
#include "widget/post/nutrition_widgets.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

NutrientMap foodNutrients(const Food &food)
{
    NutrientMap n;
    n.calories = double(food.alimentoCalorias);
    n.proteins = food.alimentoProteinas;
    n.carbohydrates = food.alimentoHidratosDeCarbono;
    n.sugarCarbohydrates = food.alimentoAzucares;
    n.totalFats = food.alimentoGrasasTotales;
    n.saturedFats = food.alimentoGrasasSaturadas;
    return n;
}

std::optional<qint64> foodServingSize(qint64 foodId)
{
    // The lookup returns a Food in any case, so only a matching id proves that the catalogue has
    // it.
    const Food food = getFoodByIdCalculated(foodId, QString());
    if (food.id == foodId)
        return food.alimentoRacion;
    return std::nullopt;
}

AmountField::AmountField(QWidget *parent) : OutlinedLineEdit(parent)
{
    translate(this, &OutlinedLineEdit::setLabel, &S::foodInformationAmount);
    setInputMethodHints(Qt::ImhDigitsOnly);
    suffix_ = S::current().foodSufixGr();
    // Reserves room at the right so typed digits don't run under the painted suffix.
    setTextMargins(0, 0, fontMetrics().horizontalAdvance(suffix_) + 12, 0);
}

void AmountField::paintEvent(QPaintEvent *event)
{
    OutlinedLineEdit::paintEvent(event);
    if (!labelFloats())
        return;
    QPainter painter(this);
    painter.setPen(colorWithOpacity(currentTheme().scheme.onSurface, isEnabled() ? 0.7 : 0.4));
    painter.setFont(font());
    // The cursor's rectangle gives the height of the text line, which puts the suffix level with
    // the digits.
    const QRect line = cursorRect();
    painter.drawText(QRect(0, line.top(), width() - 14, line.height()), Qt::AlignRight | Qt::AlignVCenter, suffix_);
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorWithOpacity(currentTheme().scheme.secondary, 0.15));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

QWidget *nutrientStrip(const NutrientMap &nutrients, QWidget *parent)
{
    return totalNutritionsDiet(parent, {}, {.compact = true, .nutrients = nutrients});
}

void replaceHostedWidget(QWidget *host, QWidget *widget)
{
    if (!host)
        return;
    QLayout *box = host->layout();
    if (!box)
        box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    while (QLayoutItem *item = box->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The old widget lives on until the event loop deletes it, which lets one of its own
            // signals trigger the exchange. Without its name, a search by object name can't find
            // it in the meantime.
            old->setObjectName(QString());
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    widget->setParent(host);
    box->addWidget(widget);
    widget->show();
}

} // namespace trevalo
