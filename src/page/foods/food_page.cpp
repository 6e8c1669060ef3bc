/*
 * Shows one food at a time with its nutrients worked out for a chosen amount in grams, inside a
 * pager that turns to the others. The food_amount functions turn typed text, slider places and
 * portions into amounts. In FoodDetailView the field, the slider and the portion button all end in
 * setAmount, which brings the inputs and the nutrient panel into line and then reports a changed
 * amount. FoodPage keeps the amount and portion of the page in front, and the info state shared by
 * its pages, so makeView can build a page again as it was.
 */
#include "page/foods/food_page.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_kinds.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/scroll_wheel.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/display_support.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/pager.h"
#include "widget/kit/picture_info_card.h"
#include "widget/kit/language_follower.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace food_amount {

// Gives the amount to use and, when the field must be corrected, the text to put there. Empty
// text, a negative number or one too large for int counts as 0 and leaves the field as typed; a
// number above kMax becomes kMax with its text replaced.
Typed fromTyped(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        return {0, std::nullopt};
    if (value > kMax)
        return {kMax, QString::number(kMax)};
    return {value, std::nullopt};
}

int fromSlider(int value)
{
    // Rounds to the nearest step, halves upwards: were the step 10, 14 would give 10 and 15 would
    // give 20. The clamp comes last because rounding up could pass kMax when that is no multiple
    // of the step.
    const int stepped = int(std::lround(double(value) / kSliderStep)) * kSliderStep;
    return std::clamp(stepped, 0, kMax);
}

int portionOf(const Food &food)
{
    // A portion below 1 is treated as not given and replaced by the starting amount. The cap is
    // applied while the value is still 64 bits wide, so the narrowing to int cannot overflow.
    return food.alimentoRacion < 1 ? kStart : int(std::min<qint64>(food.alimentoRacion, 1000000));
}

int sliderPlace(int amount)
{
    // A portion may exceed the slider's range. The thumb then rests at the end while amount_ and
    // the field keep the real number.
    return std::clamp(amount, 0, kMax);
}

NutrientMap nutrientsFor(const Food &food, int amount)
{
    const double grams = amount;
    NutrientMap n;
    n.calories = double(food.alimentoCalorias * amount) / 100.0;
    n.totalFats = food.alimentoGrasasTotales * grams / 100.0;
    n.saturedFats = food.alimentoGrasasSaturadas * grams / 100.0;
    n.proteins = food.alimentoProteinas * grams / 100.0;
    n.carbohydrates = food.alimentoHidratosDeCarbono * grams / 100.0;
    n.sugarCarbohydrates = food.alimentoAzucares * grams / 100.0;
    return n;
}

} // namespace food_amount

namespace {

// The amount field: digits only, at most three, the grams suffix at its end.
class AmountField : public OutlinedLineEdit {
public:
    explicit AmountField(QWidget *parent) : OutlinedLineEdit(parent)
    {
        setObjectName(QStringLiteral("amountField"));
        setLabel(S::current().foodInformationAmount());
        setLeadingIcon(QStringLiteral("scale"));
        // The pattern also admits an empty field, so the number can be cleared before a new one is
        // typed; fromTyped reads that as 0.
        InputLimit::install(this, 3)->allowOnly(QStringLiteral("\\d*"));
        setInputMethodHints(Qt::ImhDigitsOnly);
        // The grams at the trailing end, in either direction.
        setSuffix(S::current().foodSufixGr());
    }
};


QString gramsText(int amount)
{
    return QString::number(amount) + QLatin1Char(' ') + S::current().foodSufixGr();
}

// Read as a slider named by the amount's label, its value as the amount in
// grams.
class AmountSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AmountSliderAccessible(QWidget *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast matters: with two base classes the value interface lies at a different address
        // from the object's start, and the caller receives a bare void pointer.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return gramsText(slider()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->value(); }
    // Goes through the slider's own setValue, so a change made by assistive software is rounded to
    // a step and shown just like a drag.
    void setCurrentValue(const QVariant &value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    // The cast holds because this interface is made in one place, for AmountSlider.
    QSlider *slider() const { return static_cast<QSlider *>(widget()); }
};

QAccessibleInterface *makeAmountSliderAccessible(QWidget *slider) { return new AmountSliderAccessible(slider); }

// The amount slider: Left and Right move it rather than turn the page.
class AmountSlider : public QSlider {
public:
    explicit AmountSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
    {
        setAccessibleKind(this, makeAmountSliderAccessible, AccessibleRank::Control);
        setObjectName(QStringLiteral("amountSlider"));
        setAccessibleName(S::current().foodInformationAmount());
    }

protected:
    bool event(QEvent *event) override
    {
        // Qt asks with this event before it treats a key as a shortcut. Accepting it makes the key
        // arrive as an ordinary key press, which moves the slider.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The keypad flag is masked out because arrow keys can carry it. Arrows held with
            // Shift, Ctrl or another modifier are left to the usual handling.
            if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                event->accept();
                return true;
            }
        }
        return QSlider::event(event);
    }
};

QString portionText(int portion)
{
    // The line break suits the button's two-line face; showInputs swaps it for a space in the
    // accessible name.
    return S::current().foodInformationRation() + QLatin1Char('\n') +
           isolated(gramsText(portion));
}

QStringList infoLines(const Food &food)
{
    const S &s = S::current();
    const QString type = food.alimentoTipoDeAlimento;
    // A type without a label in the map is shown as it is stored.
    QStringList lines{s.foodTypeLabel() + QStringLiteral(": ") + globalMapFoodType().labelOr(type, type)};
    if (!food.alimentoMarca.isEmpty())
        lines.append(s.foodInformationBrand() + QStringLiteral(": ") + isolated(food.alimentoMarca));
    return lines;
}

} // namespace

// ---- FoodDetailView ----

FoodDetailView::FoodDetailView(const Food &food, int amount, int portion, bool infoShown, QWidget *parent)
    : QScrollArea(parent), food_(food)
{
    setObjectName(QStringLiteral("foodDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("foodContent"));
    columns_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
    columns_->setSpacing(16);

    picture_ = new PictureInfoCard(food_.featuredImage, content);
    picture_->setObjectName(QStringLiteral("imageFood"));
    picture_->setTexts(food_.title, infoLines(food_), food_.content);
    picture_->setInfoShown(infoShown);
    // The view does not flip the state itself. It passes the request on, and FoodPage switches all
    // its views together.
    connect(picture_, &PictureInfoCard::infoToggleRequested, this, &FoodDetailView::infoToggleRequested);

    panel_ = new QWidget(content);
    panel_->setObjectName(QStringLiteral("infoFood"));
    panelColumn_ = new QVBoxLayout(panel_);
    panelColumn_->setContentsMargins(0, 0, 0, 0);
    panelColumn_->setSpacing(12);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    field_ = new AmountField(panel_);
    portionButton_ = new QPushButton(panel_);
    portionButton_->setObjectName(QStringLiteral("portionButton"));
    portionButton_->setProperty(style::kVariant, QStringLiteral("outlined"));
    portionButton_->setCursor(Qt::PointingHandCursor);
    amountRow->addWidget(field_, 1);
    amountRow->addWidget(portionButton_);
    panelColumn_->addLayout(amountRow);

    slider_ = new AmountSlider(panel_);
    slider_->setRange(0, food_amount::kMax);
    slider_->setSingleStep(food_amount::kSliderStep);
    slider_->setPageStep(food_amount::kSliderStep * 5);
    slider_->setTickInterval(food_amount::kSliderStep);
    leaveWheelToPage(slider_);
    fillFromLeadingSide(slider_);
    panelColumn_->addWidget(slider_);
    panelColumn_->addStretch(1);

    // textEdited fires for the user's typing and not for setText, so putting a corrected text in
    // the field does not start this handler again.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
        const food_amount::Typed typed = food_amount::fromTyped(text);
        if (typed.replaceText)
            field_->setText(*typed.replaceText);
        setAmount(typed.amount, true);
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        const int stepped = food_amount::fromSlider(value);
        // The thumb is moved onto the step with signals blocked; otherwise setValue would call
        // this handler a second time.
        if (stepped != value) {
            const QSignalBlocker block(slider_);
            slider_->setValue(stepped);
        }
        setAmount(stepped, false);
    });
    // portion_ is read at the click, so a later showInputs changes what the button sets without a
    // new connection.
    connect(portionButton_, &QPushButton::clicked, this, [this] { setAmount(portion_, false); });

    columns_->addWidget(picture_);
    columns_->addWidget(panel_);
    tail_ = new QSpacerItem(0, 0);
    columns_->addItem(tail_);
    setWidget(content);
    // Needs the field, button, slider and panel layout made above, and builds the first nutrient
    // panel. Nobody is connected to amountChosen yet, so the starting amount goes unreported.
    showInputs(amount, portion);
    arrange();
}

void FoodDetailView::showInputs(int amount, int portion)
{
    portion_ = portion;
    portionButton_->setText(portionText(portion_));
    // Read on one line, without the marks that keep the value in order.
    portionButton_->setAccessibleName(
        withoutIsolationMarks(portionButton_->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    setAmount(amount, false);
}

// fromField says that the amount comes from typing. The field is then left alone, since rewriting
// it would turn a cleared field into "0" or "05" into "5" under the user's cursor.
void FoodDetailView::setAmount(int amount, bool fromField)
{
    const bool changed = amount != amount_;
    amount_ = amount;
    if (!fromField)
        field_->setText(QString::number(amount_));
    {
        // Unblocked, the slider's handler would round a typed amount to a step and write that
        // back: with a step of 10, typing 153 would end as 150.
        const QSignalBlocker block(slider_);
        slider_->setValue(food_amount::sliderPlace(amount_));
    }
    // The food stays the view's own: the same amount shows the same values.
    if (!changed && nutrients_)
        return;
    QWidget *panel = totalNutritionsDietExpanded(panel_, food_amount::nutrientsFor(food_, amount_));
    panel->setObjectName(QStringLiteral("nutrientPanel"));
    // The new panel takes the old one's place in the layout. The old one is hidden at once because
    // deleteLater keeps it alive until control returns to the event loop.
    if (nutrients_) {
        panelColumn_->replaceWidget(nutrients_, panel);
        nutrients_->deleteLater();
        nutrients_->hide();
    } else {
        // Place 2 follows the amount row and the slider and comes before the stretch.
        panelColumn_->insertWidget(2, panel);
    }
    nutrients_ = panel;
    // Sent last, when field, slider and panel already agree on the new amount.
    if (changed)
        Q_EMIT amountChosen(amount_);
}

void FoodDetailView::setInfoShown(bool shown)
{
    picture_->setInfoShown(shown);
}

void FoodDetailView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    arrange();
}

void FoodDetailView::arrange()
{
    const int contentWidth = std::min(width(), kMaxContentWidth);
    // Width beyond the maximum is split between both sides to centre the content: a view 200 wider
    // than kMaxContentWidth gets margins of 112 each.
    const int side = std::max(0, (width() - kMaxContentWidth) / 2);
    columns_->setContentsMargins(side + 12, 12, side + 12, 12);
    // The 24 is the two margins of 12, so the threshold is compared with the room really left for
    // picture and panel.
    sideBySide_ = contentWidth - 24 > kSideBySideAbove;
    columns_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Below the content in one column; nothing beside the panel in a row.
    tail_->changeSize(0, 0, QSizePolicy::Minimum, sideBySide_ ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    if (sideBySide_) {
        picture_->setFixedWidth(PictureInfoCard::kMaxPictureHeight * 4 / 5);
        // Item 1 is the panel: beside the fixed-width picture it takes the remaining width.
        columns_->setStretch(1, 1);
        columns_->setAlignment(picture_, Qt::AlignTop);
        columns_->setAlignment(panel_, Qt::AlignTop);
    } else {
        // setFixedWidth set both limits, so both have to be released for the picture to fill a
        // single column again.
        picture_->setMinimumWidth(0);
        picture_->setMaximumWidth(QWIDGETSIZE_MAX);
        columns_->setStretch(1, 0);
        columns_->setAlignment(picture_, Qt::Alignment());
        columns_->setAlignment(panel_, Qt::Alignment());
    }
}

// ---- FoodPage ----

FoodPage::FoodPage(std::vector<Food> foods, int initialIndex, QWidget *parent)
    : PageScaffold([] { return S::current().foodsSectionLabelSingular(); }, new QWidget, parent),
      foods_(std::move(foods))
{
    setObjectName(QStringLiteral("foodPage"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    pager_ = new Pager(body());
    pager_->setObjectName(QStringLiteral("foodPager"));
    translate(pager_, &Pager::setEmptyText, &S::foodNotFound);
    // This may ask makeView for pages straight away, so foods_ must already be filled, as the
    // initialiser list does.
    pager_->setPageSource(int(foods_.size()), [this](int index) { return makeView(index); }, initialIndex);
    column->addWidget(pager_);
    // A drag moves the foods at half the pointer's pace and turns by its flick.
    pager_->setFlickDrag(0.5);
    connect(pager_, &Pager::settled, this, &FoodPage::reloadInputs);
    // The settled signal was connected after the first page was chosen, so the starting inputs are
    // loaded by hand.
    reloadInputs(pager_->currentIndex());
    // Made again in the new language, with the amount as it was.
    whenLanguageChanges(pager_, [this] { pager_->remakePages(); });
}

void FoodPage::focusInEvent(QFocusEvent *event)
{
    PageScaffold::focusInEvent(event);
    // The keys given to the page go on to the pager, where Left and Right
    // turn the page. A focus proxy would also take Tab's way round onto the
    // pager, past Back.
    pager_->setFocus(event->reason());
}

int FoodPage::currentIndex() const
{
    return pager_->currentIndex();
}

FoodDetailView *FoodPage::view(int index) const
{
    // The cast passes null through, so callers have to test the result.
    return qobject_cast<FoodDetailView *>(pager_->widget(index));
}

// Each time the pager settles, the amount starts again at kStart with that food's own portion; an
// amount chosen for one food is not carried to the next. An empty list or an index outside it
// changes nothing.
void FoodPage::reloadInputs(int index)
{
    if (index < 0 || index >= int(foods_.size()))
        return;
    amount_ = food_amount::kStart;
    portion_ = food_amount::portionOf(foods_[std::size_t(index)]);
    // Without a view the values still stay in the members, where makeView picks them up.
    if (FoodDetailView *v = view(index))
        v->showInputs(amount_, portion_);
}

void FoodPage::setInfoShown(bool shown)
{
    // Remembered as well as passed on, so pages made later open in the same state.
    infoShown_ = shown;
    for (FoodDetailView *v : pager_->findChildren<FoodDetailView *>(QString(), Qt::FindDirectChildrenOnly))
        v->setInfoShown(shown);
}

FoodDetailView *FoodPage::makeView(int index)
{
    if (index < 0 || index >= int(foods_.size()))
        return nullptr;
    const Food &food = foods_[std::size_t(index)];
    // Pages other than the one in view show where they will start.
    const bool current = index == pager_->currentIndex();
    auto *v = new FoodDetailView(food, current ? amount_ : food_amount::kStart,
                                 current ? portion_ : food_amount::portionOf(food), infoShown_);
    connect(v, &FoodDetailView::infoToggleRequested, this, [this] { setInfoShown(!infoShown_); });
    connect(v, &FoodDetailView::amountChosen, this, [this, v](int amount) {
        // Other pages may change their amount too, for example when their inputs are reset.
        // Without this test they would overwrite the amount kept for the page in front.
        if (view(pager_->currentIndex()) == v)
            amount_ = amount;
    });
    return v;
}

} // namespace trevalo
