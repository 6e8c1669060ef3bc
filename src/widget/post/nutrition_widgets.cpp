/*
 * Turns nutrient amounts into texts, icons and widgets, all looked up by the string keys of
 * NutrientMap. The text functions feed the two builders at the end, which lay the results out as a
 * wrapping row of NutrientItems or as a fixed grid of InfoTiles. Labels and units are read from
 * S::current() at the time of the call and a NutrientItem stores the finished strings, so an item
 * made before a language change keeps its old text until it is built again. Each builder parents
 * its parts under the one widget it returns.
 */
#include "widget/post/nutrition_widgets.h"

#include "generated/l10n.h"
#include "widget/kit/display_support.h"
#include "widget/kit/flow_layout.h"
#include "widget/kit/language_follower.h"
#include "widget/post/training_info_item.h"

#include <QGridLayout>
#include <QPainter>

#include <cmath>

namespace trevalo {

namespace {

constexpr double kKilojoulesPerKilocalorie = 4.184;
constexpr int kTextPixelSize = 14;
constexpr qreal kIconTextGap = 2;

} // namespace

// Both figures are rounded on their own from the unrounded value, so they need not be exact
// multiples of each other: 100.4 kcal gives 420 kJ / 100 kcal, while converting the rounded 100
// would give 418.
QString nutrientEnergyText(double kilocalories)
{
    const S &s = S::current();
    return QString::number(std::llround(kilocalories * kKilojoulesPerKilocalorie)) + u' ' + s.foodSufixKj() +
           QStringLiteral(" / ") + QString::number(std::llround(kilocalories)) + u' ' + s.foodSufixKcal();
}

QString nutrientGramsText(double grams)
{
    return QString::number(grams, 'f', 2) + u' ' + S::current().foodSufixGr();
}

// Every key but "calories" is taken as an amount in grams.
QString nutrientText(const NutrientMap &nutrients, std::string_view key)
{
    return key == "calories" ? nutrientEnergyText(nutrients.calories) : nutrientGramsText(nutrients.value(key));
}

QString nutrientIconAsset(std::string_view key)
{
    // Keys are compared by content through string_view, so a key from any buffer matches. A key
    // outside this table gives an empty path.
    static const std::pair<std::string_view, const char *> icons[] = {
        {"calories", ":/assets/nutricion/calories.svg"},
        {"proteins", ":/assets/nutricion/protein.svg"},
        {"carbohydrates", ":/assets/nutricion/carbs.svg"},
        {"sugarCarbohydrates", ":/assets/nutricion/sugars.svg"},
        {"totalFats", ":/assets/nutricion/fats.svg"},
        {"saturedFats", ":/assets/nutricion/fats2.svg"},
    };
    for (const auto &[name, path] : icons) {
        if (name == key)
            return QString::fromLatin1(path);
    }
    return {};
}

QString nutrientName(std::string_view key)
{
    // The table is built once and therefore holds member pointers, not texts; the text is fetched
    // on each call and so follows the current language.
    static const std::pair<std::string_view, Message> names[] = {
        {"calories", &S::foodInformationCalories},
        {"proteins", &S::foodInformationProteins},
        {"carbohydrates", &S::foodInformationCarbohydrates},
        {"sugarCarbohydrates", &S::foodInformationSuggars},
        {"totalFats", &S::foodInformationTotalFats},
        {"saturedFats", &S::foodInformationSaturedFats},
    };
    for (const auto &[name, message] : names) {
        if (name == key)
            return (S::current().*message)();
    }
    return {};
}

QString nutrientSpokenText(const NutrientMap &nutrients, std::string_view key)
{
    return S::current().nutrientValueLabel(nutrientName(key), nutrientText(nutrients, key));
}

NutrientItem::NutrientItem(const QString &iconAsset, const QString &text, bool compact, QWidget *parent,
                           const QString &spokenText)
    : QWidget(parent), iconAsset_(iconAsset), text_(text), iconSize_(compact ? 16 : 24)
{
    setAccessibleName(spokenText.isEmpty() ? text : spokenText);
    // The height stays at the hint, while a narrow parent may squeeze the width down to
    // minimumSizeHint().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont NutrientItem::textFont() const
{
    // Measuring and painting both take their font from here; a size set in only one of them would
    // make the hint disagree with the drawn text.
    QFont f = font();
    f.setPixelSize(kTextPixelSize);
    return f;
}

QSize NutrientItem::sizeHint() const
{
    // The extra pixel makes up for toSize() rounding a fractional width down: 24 + 2 + 40.4 needs
    // 66.4, and with the 1 added the hint is 67 instead of 66.
    const QFontMetricsF metrics(textFont());
    return QSizeF(iconSize_ + kIconTextGap + metrics.horizontalAdvance(text_) + 1,
                  std::max(iconSize_, metrics.height()))
        .toSize();
}

QSize NutrientItem::minimumSizeHint() const
{
    // Only the icon's width is claimed, so the text gives way first when room is short.
    return QSizeF(iconSize_, std::max(iconSize_, QFontMetricsF(textFont()).height())).toSize();
}

void NutrientItem::paintEvent(QPaintEvent *)
{
    const WidgetColors colors = WidgetColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon leads, the text follows beside it.
    const QRectF icon = visualRect(this, QRectF(0, (height() - iconSize_) / 2, iconSize_, iconSize_));
    // The SVG is rendered for the screen's pixel ratio, which keeps it sharp on high-density
    // displays.
    p.drawImage(icon, tintedSvg(iconAsset_, icon.size(), colors.inverseSurface, devicePixelRatioF()));
    const QFont f = textFont();
    p.setFont(f);
    p.setPen(colors.onSurface);
    const qreal textLeft = iconSize_ + kIconTextGap;
    drawTextLine(p, visualRect(this, QRectF(textLeft, 0, width() - textLeft, height())), Qt::AlignLeft | Qt::AlignVCenter,
                 text_, layoutDirection());
}

QWidget *totalNutritionsDiet(QWidget *context, const std::vector<DietMeal> &meals, NutritionsOptions options)
{
    // When the options carry a map the meals are not read at all, so an empty list will do.
    const NutrientMap nutrients = options.nutrients ? *options.nutrients : calculateDietNutrients(meals);
    auto *group = new QWidget(context);
    auto *flow = new FlowLayout(group, 10, 10);
    for (const char *key : NutrientMap::keys()) {
        auto *item = new NutrientItem(nutrientIconAsset(key), nutrientText(nutrients, key), options.compact, group,
                                      nutrientSpokenText(nutrients, key));
        item->setObjectName(QString::fromLatin1(key));
        flow->addWidget(item);
    }
    // The group's height depends on its width, since the items wrap into more rows as it narrows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    group->setSizePolicy(policy);
    return group;
}

QWidget *totalNutritionsDietExpanded(QWidget *context, const NutrientMap &nutrients)
{
    struct Column {
        const char *key;
        QString label;
    };
    const S &s = S::current();
    // The order here decides the place in the grid, three to a row; the loop below runs to 6 and
    // must change along with this list.
    const Column columns[] = {
        {"calories", s.foodInformationCalories()},   {"totalFats", s.foodInformationTotalFats()},
        {"saturedFats", s.foodInformationSaturedFats()}, {"proteins", s.foodInformationProteins()},
        {"carbohydrates", s.foodInformationCarbohydrates()}, {"sugarCarbohydrates", s.foodInformationSuggars()},
    };

    auto *panel = new QWidget(context);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < 6; ++i) {
        const Column &c = columns[i];
        auto *tile = new InfoTile(nutrientIconAsset(c.key), nutrientText(nutrients, c.key), c.label,
                                  {.iconSize = 32,
                                   .iconMargin = 8,
                                   .valuePixelSize = 14,
                                   .labelPixelSize = 14,
                                   .iconColor = [](const WidgetColors &colors) { return colors.inverseSurface; }},
                                  panel);
        tile->setObjectName(QString::fromLatin1(c.key));
        // The value alone would be read without its meaning, so its accessible name carries the
        // nutrient's name too.
        tile->valueWidget()->setAccessibleName(nutrientSpokenText(nutrients, c.key));
        // Three equal columns whatever the texts.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        tile->setSizePolicy(policy);
        // Index 4, the carbohydrates, lands in row 1, column 1.
        grid->addWidget(tile, i / 3, i % 3, Qt::AlignTop);
    }
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    return panel;
}

} // namespace trevalo
