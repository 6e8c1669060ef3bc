/*
 * Builds and updates the Today page's two cards, one for the training day and one for the diet
 * meal. Data flows one way: refresh() reads the page's state, picks the view, rebuilds the cards
 * when loadSerial_ has moved on, and swaps in a new panel when the day, its duration or the meal
 * differs from what is shown. The card builders make only the frame, arrows and main button; the
 * panels come afterwards, through swapPanel(). The shown* fields and cardsBuiltFor_ record what is
 * on screen, so other code changes the state or resets cardsBuiltFor_ and then calls refresh().
 */
#include "page/home/today_page.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "page/home/today_card_parts.h"
#include "routes/app_routes.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/page_scaffold.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace trevalo {

using namespace today;

// ---- building the views ----

void TodayPage::refresh()
{
    // The steps below depend on their order: cards first, as they create the hosts, then the
    // panels that go into them, then the arrows and the Tab chain, which need the final widgets.
    // Loading and Error return early and leave the cards as they are, so an outdated card is
    // replaced at the next refresh that finds the page loaded.
    switch (view()) {
    case View::Loading:
        views_->setCurrentWidget(loadingView_);
        return;
    case View::Error:
        views_->setCurrentWidget(errorView_);
        // The layout doubles as the mark that this view has been filled. It is built on the first
        // error and reused later, until changeEvent() deletes it to have the texts made again.
        if (!errorView_->layout()) {
            auto *column = new QVBoxLayout(errorView_);
            column->setContentsMargins(24, 24, 24, 24);
            column->setSpacing(16);
            column->addStretch(1);
            column->addWidget(new TintedSvgIcon(QStringLiteral(":/assets/icons/error_outline.svg"), QSizeF(64, 64),
                                                &errorColor, errorView_),
                              0, Qt::AlignHCenter);
            column->addWidget(text(S::current().errorTodayData(),
                                   {.pixelSize = 16, .alignment = Qt::AlignHCenter, .wrap = true, .color = &errorColor},
                                   errorView_, "todayErrorText"));
            auto *retry = new QPushButton(S::current().buttonRetry(), errorView_);
            retry->setObjectName(QStringLiteral("todayRetry"));
            retry->setCursor(Qt::PointingHandCursor);
            connect(retry, &QPushButton::clicked, this,
                    [this] { startDetached(loadInitialData(), "Loading today's plan"); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
            column->addStretch(1);
        }
        return;
    case View::Loaded:
        break;
    }
    // A differing serial means that the cards were made from an earlier load, or that
    // cardsBuiltFor_ was set to 0 to force a rebuild. Stepping to another day or meal leaves the
    // serial alone and only swaps a panel.
    if (cardsBuiltFor_ != loadSerial_)
        rebuildCards();
    // The host is null when the card is an empty one, and then there is no panel to fill. A
    // changed duration alone also needs a new panel, as the summary line shows it.
    if (dayHost_ && (shownDay_ != currentDay_ || shownDuration_ != dayDuration_)) {
        // Read before the swap, because buildTrainingContent() sets shownDay_ to currentDay_ and
        // the two would then compare equal. Only a change of day fades: going from day 2 to day 3
        // does, a new duration for day 2 does not.
        const bool fade = shownDay_ != currentDay_;
        swapPanel(dayHost_, dayPanel_, buildTrainingContent(), fade);
    }
    if (mealHost_ && shownMeal_ != currentMeal_)
        swapPanel(mealHost_, mealPanel_, buildDietContent(), true);
    updateControls();
    orderTabStops();
    views_->setCurrentWidget(loadedView_);
}

// Replaces both cards whole. The panels are descendants of the cards and die with them, so the
// shown* fields must be reset here, or refresh() would take the new, empty hosts for filled ones.
void TodayPage::rebuildCards()
{
    delete trainingCard_;
    delete dietCard_;
    // Days and meals count from 1, so 0 matches no real one and makes refresh() build both panels.
    shownDay_ = 0;
    shownDuration_ = -1;
    shownMeal_ = 0;
    QWidget *content = loadedView_->widget();
    trainingCard_ = cardTrainingToday();
    trainingCard_->setParent(content);
    dietCard_ = cardDietToday();
    dietCard_->setParent(content);
    // Recorded once both cards exist, so that the next refresh() with the same serial keeps them.
    cardsBuiltFor_ = loadSerial_;
    twoColumns_ = width() > kSingleColumnMaxWidth;
    placeCards();
}

// Lays the existing cards out again without rebuilding them, so their panels survive a change of
// width. Used after a rebuild and whenever the page crosses the column threshold.
void TodayPage::placeCards()
{
    const int margin = twoColumns_ ? 16 : 12;
    loadedView_->widget()->layout()->setContentsMargins(margin, margin, margin, margin);
    // A resize can come before the first load has made any cards. The margins are already right by
    // then, and rebuildCards() calls this again later.
    if (!trainingCard_ || !dietCard_)
        return;
    // Taken out first, since a card added again would otherwise stay listed in its old cell too.
    // Removing a widget from a layout neither deletes it nor changes its parent.
    grid_->removeWidget(trainingCard_);
    grid_->removeWidget(dietCard_);
    grid_->addWidget(trainingCard_, 0, 0, Qt::AlignTop);
    if (twoColumns_) {
        grid_->addWidget(dietCard_, 0, 1, Qt::AlignTop);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
    } else {
        grid_->addWidget(dietCard_, 1, 0, Qt::AlignTop);
        grid_->setColumnStretch(0, 1);
        // The stretch from an earlier two-column layout stays in the grid until it is reset. With
        // 1 left here, the empty second column would still claim half of the width.
        grid_->setColumnStretch(1, 0);
    }
    // Setting a parent leaves a widget hidden, so cards fresh from rebuildCards() have to be shown
    // explicitly. For cards that were only moved this changes nothing.
    trainingCard_->show();
    dietCard_->show();
}

void TodayPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width exactly equal to kSingleColumnMaxWidth still gives one column. rebuildCards() makes
    // the same comparison, and the two must agree, or the first resize after a rebuild would move
    // the cards.
    const bool two = width() > kSingleColumnMaxWidth;
    if (two != twoColumns_) {
        twoColumns_ = two;
        placeCards();
    }
}

// To be called once per page: each call adds another connection, and every finished download would
// then rebuild the cards that many times. The connection ends with the page, its context object.
void TodayPage::followCatalogues()
{
    // A finished download shows its entries; until then the lookups give
    // the entries the lists held before.
    if (CatalogueEvents *catalogues = CatalogueEvents::instance())
        connect(catalogues, &CatalogueEvents::replaced, this, [this] {
            // The tiles hold titles and pictures looked up when they were built, so new catalogue
            // entries show only after a rebuild. The 0 works as long as loadSerial_ is not 0
            // itself.
            cardsBuiltFor_ = 0;
            refresh();
        });
}

void TodayPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Every text is built again in the new language.
        if (QLayout *old = errorView_->layout()) {
            // Deleting a layout does not delete the widgets it arranges. Without this loop the old
            // icon, text and button would stay under the new ones.
            for (QWidget *child : errorView_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                delete child;
            // With the layout gone, refresh() fills the error view again, at once if it is showing
            // and otherwise at the next error.
            delete old;
        }
        cardsBuiltFor_ = 0;
        refresh();
    }
    QWidget::changeEvent(event);
}

// Puts replacement into the host and takes ownership of it through the host's layout. The caller
// has already built it when the old panel is deleted here, so building must not rely on that panel
// being gone. The host needs a layout beforehand.
void TodayPage::swapPanel(QWidget *host, QPointer<QWidget> &panel, QWidget *replacement, bool fade)
{
    QPixmap old;
    if (panel) {
        // The picture has to be taken before the delete. A panel that is hidden or has no size
        // gives nothing to fade, and the first panel of a new card has no predecessor, so both
        // simply appear.
        if (fade && panel->isVisible() && !panel->size().isEmpty())
            old = panel->grab();
        delete panel;
    }
    panel = replacement;
    host->layout()->addWidget(replacement);
    // The overlay belongs to the host but not to its layout, so it lies over the new panel without
    // moving it. It deletes itself when the fade ends, and clicks pass through it meanwhile.
    if (!old.isNull())
        new FadeOverlay(std::move(old), host);
}

void TodayPage::orderTabStops()
{
    // A panel made again comes last in the window's chain: Tab goes card by
    // card, each strip before the arrows and the button under it.
    QList<QWidget *> stops;
    const auto add = [&stops](QWidget *widget) {
        // Null pointers come from a card in its empty form. A strip without an action has the
        // NoFocus policy and is left out, as for a day without exercises.
        if (widget && widget->focusPolicy() & Qt::TabFocus)
            stops.append(widget);
    };
    const auto addPanel = [&add](QWidget *panel) {
        if (panel)
            for (auto *strip : panel->findChildren<TapFrame *>())
                add(strip);
    };
    addPanel(dayPanel_);
    add(dayPrev_);
    add(dayMain_);
    add(dayNext_);
    addPanel(mealPanel_);
    add(mealPrev_);
    add(mealMain_);
    add(mealNext_);
    // Links neighbours pairwise: stops A, B, C give A to B, then B to C. Going from front to back
    // matters, because each call places the second widget right after the first. Fewer than two
    // stops leave the chain alone.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

void TodayPage::updateControls()
{
    // The arrows and the main button are set and cleared together, so one check covers all three.
    if (dayPrev_) {
        const int count = int(currentTraining_.trainingDays().size());
        // With three days, day 1 enables only the next arrow, day 2 both and day 3 only the
        // previous one. While isNavigating_ is set both are off, so a second step can't be started
        // from them.
        dayPrev_->setEnabled(!isNavigating_ && currentDay_ >= 2);
        dayNext_->setEnabled(!isNavigating_ && currentDay_ < count);
        // The range is checked before indexing. A day outside it counts as no rest day, and the
        // click handler of the button ignores it. The label chosen here must match what that
        // handler does for a day without exercises.
        const bool rest = currentDay_ >= 1 && currentDay_ <= count &&
                          currentTraining_.trainingDays()[currentDay_ - 1].trainingDayExercises.empty();
        dayMain_->setIcon(onButtonIcon(rest ? QStringLiteral("bedtime") : QStringLiteral("play")));
        dayMain_->setText(rest ? S::current().zudaziruDescansoLabel() : S::current().buttonTraningNow());
    }
    if (mealPrev_) {
        const int count = int(currentDiet_.dietMeals().size());
        mealPrev_->setEnabled(!isNavigating_ && currentMeal_ >= 2);
        mealNext_->setEnabled(!isNavigating_ && currentMeal_ < count);
    }
}

// The whole card is the button here: it has no arrows or panel, and a tap anywhere runs onTap. It
// is returned without a parent, and rebuildCards() gives it one.
QWidget *TodayPage::emptyCard(const QString &objectName, const QString &icon, const QString &message,
                              std::function<void()> onTap)
{
    auto *card = new TapFrame(TapFrame::Look::Card, nullptr);
    card->setObjectName(objectName);
    // Horizontally the card ignores its own preferred width, so a long message wraps instead of
    // widening the column. Vertically it grows no taller than its content.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 28, 16, 28);
    column->setSpacing(12);
    column->addWidget(new TintedSvgIcon(QStringLiteral(":/assets/icons/%1.svg").arg(icon), QSizeF(56, 56),
                                        [](const WidgetColors &c) { return c.secondary; }, card),
                      0, Qt::AlignHCenter);
    column->addWidget(text(message, {.pixelSize = 16, .bold = true, .alignment = Qt::AlignHCenter, .wrap = true}, card,
                           "emptyText"));
    card->setAccessibleName(message);
    card->setOnTap(std::move(onTap));
    return card;
}

QWidget *TodayPage::cardTrainingToday()
{
    // The widgets these point to were deleted with the old card. If an empty card is returned
    // below, they stay null, which tells refresh(), updateControls() and orderTabStops() to skip
    // this half of the page.
    dayHost_ = nullptr;
    dayPanel_ = nullptr;
    dayPrev_ = nullptr;
    dayNext_ = nullptr;
    dayMain_ = nullptr;
    const S &s = S::current();
    if (!hasTraining_)
        return emptyCard(QStringLiteral("todayTrainingEmpty"), QStringLiteral("add"),
                         s.homePageCardCurrentTrainingEmpty(), [this] { openTrainingEditor(true); });
    const auto &days = currentTraining_.trainingDays();
    if (days.empty())
        return emptyCard(QStringLiteral("todayTrainingEmptyDays"), QStringLiteral("calendar"),
                         s.homePageCardCurrentTrainingEmptyDays(), [this] { openTrainingEditor(false); });

    const PlanCard parts = planCard(QStringLiteral("todayTrainingCard"), QStringLiteral("todayDay"),
                                    QStringLiteral(":/assets/fitness/training.svg"), s.homePageCurrentTrainingLabel(),
                                    currentTraining_.postTitle.value_or(QString()),
                                    isolated(QString::number(days.size())) + u' ' + s.trainingDaysCountLabel(),
                                    s.trainingSectionLabel());
    dayHost_ = parts.host;
    nameIconButton(parts.prev, &S::buttonPreviousDay);
    nameIconButton(parts.next, &S::buttonNextDay);
    connect(parts.prev, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateTrainingDay(false), "Stepping the training day"); });
    connect(parts.next, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateTrainingDay(true), "Stepping the training day"); });
    // The day is looked up at the time of the click, not captured, because the same button serves
    // every day that the arrows step to.
    connect(parts.main, &QPushButton::clicked, this, [this] {
        const auto &days = currentTraining_.trainingDays();
        if (currentDay_ < 1 || currentDay_ > int(days.size()))
            return;
        if (days[currentDay_ - 1].trainingDayExercises.empty())
            startDetached(completeRestDay(), "The rest day");
        else
            openCrono();
    });
    dayPrev_ = parts.prev;
    dayNext_ = parts.next;
    dayMain_ = parts.main;

    parts.column->addWidget(datesRow(currentTraining_, parts.card));
    return parts.card;
}

// Needs currentDay_ between 1 and the number of days, as it indexes without a check: day 2 is
// element 1. The panel comes back without a parent, for swapPanel() to place.
QWidget *TodayPage::buildTrainingContent()
{
    const S &s = S::current();
    const TrainingDay &day = currentTraining_.trainingDays()[currentDay_ - 1];
    shownDay_ = currentDay_;
    shownDuration_ = dayDuration_;

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("todayDayPanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString dayName = day.trainingDayName.value_or(QString());
    column->addWidget(bandLine(s.textfieldTrainingDayLabel() + u' ' + isolated(QString::number(currentDay_)) +
                                   QStringLiteral(": ") + isolated(dayName),
                               "todayDayTitle", panel));

    auto *strip = new TapFrame(TapFrame::Look::Strip, panel);
    strip->setObjectName(QStringLiteral("todayExerciseStrip"));
    // The training and its day, as the heading and the band show them.
    strip->setAccessibleName(currentTraining_.postTitle.value_or(QString()) + QStringLiteral(", ") +
                             s.textfieldTrainingDayLabel() + u' ' + QString::number(currentDay_) +
                             QStringLiteral(": ") + dayName);
    strip->setFixedHeight(kExerciseStripHeight);
    auto *stripLayout = new QVBoxLayout(strip);
    // One pixel on each side keeps the contents off the outline that the strip paints along its
    // edge.
    stripLayout->setContentsMargins(1, 1, 1, 1);
    if (day.trainingDayExercises.empty()) {
        stripLayout->addWidget(text(s.snackErrorTrainingPlayWithoutExercises(),
                                    {.pixelSize = 14, .alignment = Qt::AlignHCenter, .wrap = true, .color = &mutedText},
                                    strip, "todayStripEmpty"),
                               0, Qt::AlignVCenter);
    } else {
        auto *row = new QWidget;
        auto *tiles = new QHBoxLayout(row);
        tiles->setContentsMargins(8, 4, 8, 4);
        tiles->setSpacing(8);
        QList<QWidget *> items;
        for (const TrainingExercise &exercise : day.trainingDayExercises) {
            // An exercise without an id is looked up as 0, and a missing title or number of
            // repetitions becomes empty text, so the tile is still made and the count in the
            // summary matches the tiles.
            const Exercise &entry = getExerciseById(exercise.trainingExerciseId.value_or(0));
            const QString title = entry.postTitle.value_or(QString());
            const QString reps = exercise.trainingExerciseReps.value_or(QString());
            QWidget *tile = pictureTile(entry.postImageUrlMini(), title, {isolated(reps)}, 64, row);
            tile->setToolTip(title);
            tile->setAccessibleName(title + QStringLiteral(", ") + reps);
            tiles->addWidget(tile);
            items.append(tile);
        }
        tiles->addStretch(1);
        QScrollArea *scroll = horizontalRow(row, strip);
        stripLayout->addWidget(scroll);
        const auto open = [this] { openTrainingDayViewer(); };
        // Set only when there are exercises: this is what gives the strip its hand cursor and its
        // place in the Tab order. The same action goes to the items, so Enter on a tile and a tap
        // on the strip open the same viewer.
        strip->setOnTap(open);
        reachItemsWithArrows(strip, scroll, items, open);
    }
    column->addWidget(strip);

    const auto count = [](qint64 value, const QString &label) {
        return isolated(QString::number(value)) + u' ' + label;
    };
    const QString summary = count(qint64(day.trainingDayExercises.size()), s.exercisesSectionLabel()) +
                            QStringLiteral("  ·  ") +
                            count(calcularSeriesTotalesEntrenamiento(day.trainingDayExercises), s.textSeries()) +
                            QStringLiteral("  ·  ") + count(dayDuration_, s.textMinutes());
    column->addWidget(text(summary, {.pixelSize = 13, .alignment = Qt::AlignHCenter, .color = &mutedText}, panel,
                           "todayDaySummary"));
    return panel;
}

QWidget *TodayPage::cardDietToday()
{
    mealHost_ = nullptr;
    mealPanel_ = nullptr;
    mealPrev_ = nullptr;
    mealMain_ = nullptr;
    mealNext_ = nullptr;
    const S &s = S::current();
    if (!hasDiet_)
        return emptyCard(QStringLiteral("todayDietEmpty"), QStringLiteral("add"), s.homePageCardCurrentDietEmpty(),
                         [this] { openDietEditor(true); });
    const auto &meals = currentDiet_.dietMeals();
    if (meals.empty())
        return emptyCard(QStringLiteral("todayDietEmptyMeals"), QStringLiteral("calendar"),
                         s.homePageCardCurrentDietEmptyMeals(), [this] { openDietEditor(false); });

    const PlanCard parts = planCard(QStringLiteral("todayDietCard"), QStringLiteral("todayMeal"),
                                    QStringLiteral(":/assets/fitness/food.svg"), s.homePageCurrentDietLabel(),
                                    currentDiet_.postTitle.value_or(QString()),
                                    isolated(QString::number(meals.size())) + u' ' + s.dietMealsCountLabel(),
                                    s.dietSectionLabel());
    mealHost_ = parts.host;
    nameIconButton(parts.prev, &S::buttonPreviousMeal);
    nameIconButton(parts.next, &S::buttonNextMeal);
    connect(parts.prev, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateDietMeal(false), "Stepping the diet meal"); });
    connect(parts.next, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateDietMeal(true), "Stepping the diet meal"); });
    // Icon and text are the same for every meal, so they are set once here. The training button
    // changes with the day and gets its own in updateControls().
    parts.main->setIcon(onButtonIcon(QStringLiteral("check")));
    parts.main->setText(s.buttonMealComplete());
    connect(parts.main, &QPushButton::clicked, this, [this] { startDetached(completeMeal(), "Completing the meal"); });
    mealPrev_ = parts.prev;
    mealMain_ = parts.main;
    mealNext_ = parts.next;

    parts.column->addWidget(datesRow(currentDiet_, parts.card));
    return parts.card;
}

// Needs currentMeal_ between 1 and the number of meals, like its training counterpart, and also
// returns a panel without a parent.
QWidget *TodayPage::buildDietContent()
{
    const S &s = S::current();
    const DietMeal &meal = currentDiet_.dietMeals()[currentMeal_ - 1];
    shownMeal_ = currentMeal_;

    const double calories = calculateMealNutrients(meal).calories;
    const QString kcal = QString::number(std::llround(calories));
    // Converted from the unrounded calories, so the two figures may not match exactly when checked
    // by hand: 250.4 kcal shows as 250, and as 1048 kJ (1047.67 rounded), where 250 would have
    // given 1046.
    const QString kj = QString::number(std::llround(calories * kKilojoulesPerKilocalorie));

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("todayMealPanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString mealName = meal.mealName.value_or(QString());
    column->addWidget(bandLine(s.dietMealLabel() + u' ' + isolated(QString::number(currentMeal_)) +
                                   QStringLiteral(": ") + isolated(mealName) +
                                   QStringLiteral(" (") + isolated(kj + u' ' + s.foodSufixKj()) + QStringLiteral(" / ") +
                                   isolated(kcal + u' ' + s.foodSufixKcal()) + u')',
                               "todayMealTitle", panel));

    auto *strip = new TapFrame(TapFrame::Look::Strip, panel);
    strip->setObjectName(QStringLiteral("todayFoodStrip"));
    // The diet and its meal, as the heading and the band show them.
    strip->setAccessibleName(currentDiet_.postTitle.value_or(QString()) + QStringLiteral(", ") + s.dietMealLabel() +
                             u' ' + QString::number(currentMeal_) + QStringLiteral(": ") + mealName);
    strip->setFixedHeight(kFoodStripHeight);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(1, 1, 1, 1);
    // One food in any option is enough for the row. Only a meal with no options, or with nothing
    // but empty ones, gets the message and a strip that can't be tapped.
    const bool anyFood = std::any_of(meal.mealOptions.begin(), meal.mealOptions.end(),
                                     [](const DietMealOption &option) { return !option.mealFoods().empty(); });
    if (!anyFood) {
        stripLayout->addWidget(text(s.homePageCardCurrentDietEmptyMeals(),
                                    {.pixelSize = 14, .alignment = Qt::AlignHCenter, .wrap = true, .color = &mutedText},
                                    strip, "todayStripEmpty"),
                               0, Qt::AlignVCenter);
    } else {
        auto *row = new QWidget;
        // One list across all options, so the arrow keys run on from box to box: with two foods in
        // option 1, Right on the second goes to the first food of the next option that has any.
        QList<QWidget *> items;
        auto *boxes = new QHBoxLayout(row);
        boxes->setContentsMargins(6, 4, 6, 4);
        boxes->setSpacing(8);
        for (std::size_t i = 0; i < meal.mealOptions.size(); ++i) {
            auto *box = new OutlinedBox(row);
            box->setObjectName(QStringLiteral("todayOption"));
            auto *boxColumn = new QVBoxLayout(box);
            boxColumn->setContentsMargins(6, 3, 6, 3);
            boxColumn->setSpacing(2);
            // Empty options keep their box and number, so the captions follow the positions in the
            // meal: if option 2 of 3 has no foods, the last box still reads 3.
            boxColumn->addWidget(text(s.dietMealOptionsMenuLabel() + u' ' + isolated(QString::number(i + 1)),
                                      {.pixelSize = 11, .bold = true, .color = [](const WidgetColors &c) {
                                           return c.secondary;
                                       }},
                                      box, "todayOptionCaption"));
            auto *foods = new QHBoxLayout;
            foods->setSpacing(6);
            const auto &optionFoods = meal.mealOptions[i].mealFoods();
            for (const DietFood &food : optionFoods) {
                const QString amount = food.foodAmount.value_or(QString());
                const Food entry = getFoodByIdCalculated(food.foodId.value_or(0), amount);
                const QString grams = amount + u' ' + s.foodSufixGr();
                QWidget *tile = pictureTile(entry.imageUrlMini(), entry.title, {entry.title, isolated(grams)}, 72, box);
                tile->setAccessibleName(entry.title + QStringLiteral(", ") + grams);
                foods->addWidget(tile);
                items.append(tile);
            }
            foods->addStretch(1);
            boxColumn->addLayout(foods, 1);
            // A box with foods is as wide as they need: the row scrolls
            // rather than squeezing them over each other.
            if (optionFoods.empty())
                box->setMinimumWidth(60);
            boxes->addWidget(box);
        }
        boxes->addStretch(1);
        QScrollArea *scroll = horizontalRow(row, strip);
        stripLayout->addWidget(scroll);
        const auto open = [this] { openDietMealViewer(); };
        strip->setOnTap(open);
        reachItemsWithArrows(strip, scroll, items, open);
    }
    column->addWidget(strip);
    return panel;
}

} // namespace trevalo
