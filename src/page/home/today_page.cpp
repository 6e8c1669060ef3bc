#include "page/home/today_page.h"

#include "routes/page_opener.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/loading_dialog.h"
#include "widget/kit/page_scaffold.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace trevalo {

namespace {


constexpr int kExerciseStripHeight = 87;
constexpr int kFoodStripHeight = 120;
constexpr int kPictureSide = 50;
constexpr qreal kPictureRadius = 10;
constexpr qreal kSheetRadius = 20;
constexpr qreal kSheetMaxWidth = 640;
constexpr double kKilojoulesPerKilocalorie = 4.184;

// ---- reading the stored day and meal ----

// The stored number when it lies within 1..count; 1 when it is empty or
// out of range. Throws when the text is not a whole number.
int storedPosition(const std::optional<QString> &stored, int count)
{
    const QString text = stored.value_or(QString());
    if (text.isEmpty())
        return 1;
    bool whole = false;
    const qint64 number = text.toLongLong(&whole);
    if (!whole)
        throw std::runtime_error("stored position is not a whole number");
    return number >= 1 && number <= count ? int(number) : 1;
}

QColor errorColor(const WidgetColors &)
{
    return currentTheme().scheme.error;
}

QColor mutedText(const WidgetColors &c)
{
    return colorWithOpacity(c.onSurface, 0.7);
}

SchemeText *text(const QString &value, SchemeText::Style style, QWidget *parent, const char *name = nullptr)
{
    auto *label = new SchemeText(value, std::move(style), parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// ---- small widgets of the cards ----

// A framed area that reacts to a tap (press and release inside it) when it
// has an action; without one it is only framed.
class TapFrame : public QFrame {
public:
    enum class Look { Strip, Card };

    TapFrame(Look look, QWidget *parent) : QFrame(parent), look_(look)
    {
        if (look_ == Look::Card)
            setProperty(style::kCard, true);
    }

    void setOnTap(std::function<void()> onTap)
    {
        onTap_ = std::move(onTap);
        setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    bool isTappable() const { return bool(onTap_); }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        pressed_ = onTap_ && event->button() == Qt::LeftButton;
        event->setAccepted(pressed_);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool tapped =
            pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (tapped && onTap_) {
            // The action may replace this very frame.
            const auto action = onTap_;
            action();
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (look_ == Look::Card) {
            QFrame::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorWithOpacity(WidgetColors::current().inverseSurface, 0.3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    Look look_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// The band behind the day and meal headings.
class Band : public QWidget {
public:
    explicit Band(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorWithOpacity(WidgetColors::current().secondary, 0.18));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// A thin outline around one option of a meal.
class OutlinedBox : public QWidget {
public:
    explicit OutlinedBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTheme().scheme.outlineVariant, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// The previous and next arrows: the secondary colour when enabled, the
// outline-variant colour when not.
class ArrowButton : public QAbstractButton {
public:
    ArrowButton(const QString &icon, QWidget *parent) : QAbstractButton(parent), icon_(icon)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && (underMouse() || isDown())) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorWithOpacity(scheme.secondary, isDown() ? 0.3 : 0.15));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        const QColor color = isEnabled() ? scheme.secondary : scheme.outlineVariant;
        const QRectF box(QPointF(0, 0), QSizeF(28, 28));
        QRectF icon = box;
        icon.moveCenter(QRectF(rect()).center());
        QImage arrow = tintedSvg(QStringLiteral(":/assets/icons/%1.svg").arg(icon_), box.size(), color,
                                 devicePixelRatioF());
        // The arrow points along the line of reading.
        if (isRightToLeft())
            arrow = arrow.mirrored(true, false);
        p.drawImage(icon, arrow);
    }

private:
    QString icon_;
};

// Paints the panel as it was, fading out over the new one.
class FadeOverlay : public QWidget {
public:
    FadeOverlay(QPixmap old, QWidget *host) : QWidget(host), old_(std::move(old))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(QRect(QPoint(0, 0), (QSizeF(old_.size()) / old_.devicePixelRatio()).toSize()));
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(TodayPage::kPanelFadeMs);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            opacity_ = value.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, old_);
    }

private:
    QPixmap old_;
    qreal opacity_ = 1.0;
};

// A horizontally scrolling row inside a strip.
QScrollArea *horizontalRow(QWidget *row, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(row);
    return scroll;
}

// A catalogue picture over one or two short lines.
QWidget *pictureTile(const QString &picture, const QStringList &lines, int width, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setFixedWidth(width);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QWidget *image = customImageWidget(picture, kPictureRadius, tile);
    image->setFixedSize(kPictureSide, kPictureSide);
    column->addWidget(image, 0, Qt::AlignHCenter);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *line = text(lines[i], {.pixelSize = 11, .bold = i + 1 == lines.size(), .alignment = Qt::AlignHCenter},
                          tile);
        line->setToolTip(lines[i]);
        column->addWidget(line);
    }
    return tile;
}

// The card's heading: the picture beside three lines.
QWidget *cardHeading(const QString &asset, const QString &label, const QString &title, const QString &count,
                     QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new TintedSvgIcon(asset, QSizeF(kPictureSide, kPictureSide),
                                     [](const WidgetColors &c) { return c.inverseSurface; }, heading),
                   0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(text(label, {.pixelSize = 16, .bold = true}, heading, "headingLabel"));
    lines->addWidget(text(title, {.pixelSize = 15}, heading, "headingTitle"));
    lines->addWidget(text(count, {.pixelSize = 13, .color = &mutedText}, heading, "headingCount"));
    row->addLayout(lines, 1);
    return heading;
}

// The bold line on its band at the top of a day or meal panel.
QWidget *bandLine(const QString &value, const char *name, QWidget *parent)
{
    auto *band = new Band(parent);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(text(value, {.pixelSize = 15, .bold = true, .wrap = true}, band, name));
    return band;
}

// The creation date and, when it differs, the modification date.
QWidget *datesRow(const Post &post, QWidget *parent)
{
    auto *dates = new QWidget(parent);
    dates->setObjectName(QStringLiteral("todayDates"));
    auto *row = new QHBoxLayout(dates);
    row->setContentsMargins(4, 0, 4, 0);
    const QString created = post.createdDate.value_or(QString());
    const QString modified = post.modifiedDate.value_or(QString());
    row->addWidget(text(formatDate(created), {.pixelSize = 12, .color = &mutedText}, dates, "todayCreated"));
    row->addStretch(1);
    if (!modified.isEmpty() && modified != created) {
        row->addWidget(text(S::current().textEdited() + QStringLiteral(": ") + formatDate(modified),
                            {.pixelSize = 11, .alignment = Qt::AlignRight, .color = &mutedText}, dates, "todayEdited"));
    }
    return dates;
}

QPushButton *mainButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Room for the label between the arrows in a narrow window.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 10px 8px; }"));
    return button;
}

QIcon onButtonIcon(const QString &name)
{
    return themedIcon(name, [] { return currentTheme().scheme.primaryFixed; });
}

QFrame *newCard(const QString &objectName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty(style::kCard, true);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    return card;
}

// What both cards share: the heading, the host of the stepped panel, and
// the row of arrows around the main button; names start with prefix
// ("todayDay", "todayMeal").
struct PlanCard {
    QFrame *card;
    QVBoxLayout *column;
    QWidget *host;
    ArrowButton *prev;
    ArrowButton *next;
    QPushButton *main;
};

PlanCard planCard(const QString &cardName, const QString &prefix, const QString &picture, const QString &label,
                  const QString &title, const QString &count)
{
    PlanCard parts{};
    parts.card = newCard(cardName, nullptr);
    parts.column = new QVBoxLayout(parts.card);
    parts.column->setContentsMargins(12, 14, 12, 10);
    parts.column->setSpacing(12);
    parts.column->addWidget(cardHeading(picture, label, title, count, parts.card));

    parts.host = new QWidget(parts.card);
    parts.host->setObjectName(prefix + QStringLiteral("Host"));
    auto *hostLayout = new QVBoxLayout(parts.host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    parts.column->addWidget(parts.host);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(4);
    parts.prev = new ArrowButton(QStringLiteral("chevron_left"), parts.card);
    parts.prev->setObjectName(prefix + QStringLiteral("Prev"));
    parts.next = new ArrowButton(QStringLiteral("chevron_right"), parts.card);
    parts.next->setObjectName(prefix + QStringLiteral("Next"));
    parts.main = mainButton(prefix + QStringLiteral("Main"), parts.card);
    controls->addWidget(parts.prev);
    controls->addWidget(parts.main, 1);
    controls->addWidget(parts.next);
    parts.column->addLayout(controls);
    return parts;
}

} // namespace

// ---- the page ----

TodayPage::TodayPage(QString key, QWidget *parent) : QWidget(parent), key_(std::move(key))
{
    setObjectName(QStringLiteral("todayPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(this);
    layout->addWidget(views_);

    loadingView_ = new QWidget(views_);
    loadingView_->setObjectName(QStringLiteral("todayLoading"));
    auto *loading = new QVBoxLayout(loadingView_);
    loading->addWidget(new CircularProgress(loadingView_, 40), 0, Qt::AlignCenter);
    views_->addWidget(loadingView_);

    errorView_ = new QWidget(views_);
    errorView_->setObjectName(QStringLiteral("todayError"));
    views_->addWidget(errorView_);

    loadedView_ = new QScrollArea(views_);
    loadedView_->setObjectName(QStringLiteral("todayLoaded"));
    loadedView_->setFrameShape(QFrame::NoFrame);
    loadedView_->setWidgetResizable(true);
    loadedView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(16);
    column->addLayout(grid_);
    column->addStretch(1);
    loadedView_->setWidget(content);
    views_->addWidget(loadedView_);

    views_->setCurrentWidget(loadingView_);
    followCatalogues();
    QTimer::singleShot(0, this, [this] { startDetached(loadInitialData(), "Loading today's plan"); });
}

TodayPage::~TodayPage() = default;

TodayPage::View TodayPage::view() const
{
    if (!dataLoaded_)
        return View::Loading;
    return loadFailed_ ? View::Error : View::Loaded;
}

// ---- loading ----

QCoro::Task<void> TodayPage::loadInitialData()
{
    QPointer<TodayPage> self(this);
    const quint64 load = ++loadSerial_;
    dataLoaded_ = false;
    loadFailed_ = false;
    refresh();

    bool failed = false;
    bool hasTraining = false;
    Training training;
    int day = 1;
    qint64 duration = 0;
    bool hasDiet = false;
    Diet diet;
    int meal = 1;
    try {
        WordpressConnection client(backendBaseUrl());
        QCoro::Task<TodayData> fetching = client.wpGetTodayData();
        const TodayData today = co_await std::move(fetching);
        if (!self || load != loadSerial_)
            co_return;

        if (today.training && !today.training->postTitle.value_or(QString()).isEmpty()) {
            training = *today.training;
            hasTraining = true;
            const auto &days = training.trainingDays();
            if (!days.empty()) {
                day = storedPosition(globalCurrentUser.userCurrentTrainingDay, int(days.size()));
                QCoro::Task<qint64> minutes = calcularDuracionTotalEntrenamiento(days[day - 1].trainingDayExercises);
                duration = co_await std::move(minutes);
                if (!self || load != loadSerial_)
                    co_return;
            }
        }
        if (today.diet && !today.diet->postTitle.value_or(QString()).isEmpty()) {
            diet = *today.diet;
            hasDiet = true;
            if (!diet.dietMeals().empty())
                meal = storedPosition(globalCurrentUser.userCurrentDietMeal, int(diet.dietMeals().size()));
        }
    } catch (...) {
        failed = true;
    }
    if (!self || load != loadSerial_)
        co_return;

    hasTraining_ = !failed && hasTraining;
    currentTraining_ = hasTraining_ ? std::move(training) : Training();
    currentDay_ = hasTraining_ ? day : 1;
    dayDuration_ = hasTraining_ ? duration : 0;
    hasDiet_ = !failed && hasDiet;
    currentDiet_ = hasDiet_ ? std::move(diet) : Diet();
    currentMeal_ = hasDiet_ ? meal : 1;
    isNavigating_ = false;
    loadFailed_ = failed;
    dataLoaded_ = true;
    refresh();
}

// ---- stepping ----

QCoro::Task<void> TodayPage::navigateTrainingDay(bool forward)
{
    const int count = int(currentTraining_.trainingDays().size());
    if (isNavigating_ || view() != View::Loaded || !hasTraining_ || count == 0)
        co_return;
    QPointer<TodayPage> self(this);
    isNavigating_ = true;
    updateControls();

    const quint64 load = loadSerial_;
    int day = currentDay_ + (forward ? 1 : -1);
    if (day > count)
        day = 1;
    if (day < 1)
        day = count;
    globalCurrentUser.userCurrentTrainingDay = QString::number(day);
    const std::vector<TrainingExercise> exercises = currentTraining_.trainingDays()[day - 1].trainingDayExercises;
    qint64 duration = 0;
    try {
        QCoro::Task<qint64> minutes = calcularDuracionTotalEntrenamiento(exercises);
        duration = co_await std::move(minutes);
    } catch (...) {
        duration = 0;
    }
    if (!self)
        co_return;
    isNavigating_ = false;
    // A load that started meanwhile has read the stepped day itself.
    if (load == loadSerial_) {
        currentDay_ = day;
        dayDuration_ = duration;
    }
    refresh();
}

QCoro::Task<void> TodayPage::navigateDietMeal(bool forward)
{
    const int count = int(currentDiet_.dietMeals().size());
    if (isNavigating_ || view() != View::Loaded || !hasDiet_ || count == 0)
        co_return;
    isNavigating_ = true;
    int meal = currentMeal_ + (forward ? 1 : -1);
    if (meal > count)
        meal = 1;
    if (meal < 1)
        meal = count;
    globalCurrentUser.userCurrentDietMeal = QString::number(meal);
    currentMeal_ = meal;
    isNavigating_ = false;
    refresh();
}

// ---- saving the next day or meal ----

QCoro::Task<void> TodayPage::completeRestDay()
{
    const int count = int(currentTraining_.trainingDays().size());
    if (view() != View::Loaded || !hasTraining_ || count == 0)
        co_return;
    QPointer<TodayPage> self(this);
    const quint64 load = loadSerial_;
    const int next = currentDay_ >= count ? 1 : currentDay_ + 1;
    const QString day = QString::number(next);
    bool saved = false;
    {
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            WordpressConnection client(backendBaseUrl());
            QCoro::Task<bool> saving = client.wpUpdateCurrentDayAndMeal(day, std::nullopt);
            saved = co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
    }
    if (!saved) {
        showCustomSnackBar(S::current().zudaziruSaveDayError());
        co_return;
    }
    showCustomSnackBar(S::current().zudaziruSaveDaySuccess());
    if (!self || load != loadSerial_)
        co_return;

    // No step may start while the new day's minutes are computed.
    isNavigating_ = true;
    currentDay_ = next;
    updateControls();
    const std::vector<TrainingExercise> exercises = currentTraining_.trainingDays()[next - 1].trainingDayExercises;
    qint64 duration = 0;
    try {
        QCoro::Task<qint64> minutes = calcularDuracionTotalEntrenamiento(exercises);
        duration = co_await std::move(minutes);
    } catch (...) {
        duration = 0;
    }
    if (!self)
        co_return;
    isNavigating_ = false;
    if (load == loadSerial_)
        dayDuration_ = duration;
    refresh();
}

QCoro::Task<void> TodayPage::completeMeal()
{
    const int count = int(currentDiet_.dietMeals().size());
    if (view() != View::Loaded || !hasDiet_ || count == 0)
        co_return;
    QPointer<TodayPage> self(this);
    const quint64 load = loadSerial_;
    const int next = currentMeal_ >= count ? 1 : currentMeal_ + 1;
    const QString meal = QString::number(next);
    bool saved = false;
    {
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            WordpressConnection client(backendBaseUrl());
            QCoro::Task<bool> saving = client.wpUpdateCurrentDayAndMeal(std::nullopt, meal);
            saved = co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
    }
    if (!saved) {
        showCustomSnackBar(S::current().snackSaveMealError());
        co_return;
    }
    showCustomSnackBar(S::current().snackSaveMealSuccess());
    if (!self || load != loadSerial_)
        co_return;
    currentMeal_ = next;
    refresh();
}

// ---- the pages it opens ----

QCoro::Task<void> TodayPage::pushAndReload(QWidget *page)
{
    QPointer<TodayPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        co_return;
    }
    QCoro::Task<QVariant> pushed = navigator->push(page);
    co_await std::move(pushed);
    if (!self)
        co_return;
    co_await loadInitialData();
}

void TodayPage::openCrono()
{
    // The stopwatch on the shown day (plan day, number currentDay_).
    const auto &days = currentTraining_.trainingDays();
    if (currentDay_ < 1 || currentDay_ > int(days.size()))
        return;
    startDetached(pushAndReload(pages::cronoPage(days[std::size_t(currentDay_ - 1)], true, currentDay_)),
                  "The workout stopwatch");
}

void TodayPage::openTrainingDayViewer()
{
    const auto &days = currentTraining_.trainingDays();
    const int index = std::clamp(currentDay_ - 1, 0, std::max(0, int(days.size()) - 1));
    pages::openTrainingDayViewer(this, days, index, true);
}

void TodayPage::openDietMealViewer()
{
    const auto &meals = currentDiet_.dietMeals();
    const int index = std::clamp(currentMeal_ - 1, 0, std::max(0, int(meals.size()) - 1));
    pages::openDietMealViewer(this, meals, index);
}

void TodayPage::openTrainingEditor(bool isNew)
{
    startDetached(pushAndReload(pages::trainingPage(isNew ? std::nullopt : std::optional(currentTraining_))),
                  "The training editor");
}

void TodayPage::openDietEditor(bool isNew)
{
    startDetached(pushAndReload(pages::dietPage(isNew ? std::nullopt : std::optional(currentDiet_))),
                  "The diet editor");
}

// ---- building the views ----

void TodayPage::refresh()
{
    switch (view()) {
    case View::Loading:
        views_->setCurrentWidget(loadingView_);
        return;
    case View::Error:
        views_->setCurrentWidget(errorView_);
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
    if (cardsBuiltFor_ != loadSerial_)
        rebuildCards();
    if (dayHost_ && (shownDay_ != currentDay_ || shownDuration_ != dayDuration_)) {
        const bool fade = shownDay_ != currentDay_;
        swapPanel(dayHost_, dayPanel_, buildTrainingContent(), fade);
    }
    if (mealHost_ && shownMeal_ != currentMeal_)
        swapPanel(mealHost_, mealPanel_, buildDietContent(), true);
    updateControls();
    views_->setCurrentWidget(loadedView_);
}

void TodayPage::rebuildCards()
{
    delete trainingCard_;
    delete dietCard_;
    shownDay_ = 0;
    shownDuration_ = -1;
    shownMeal_ = 0;
    QWidget *content = loadedView_->widget();
    trainingCard_ = cardTrainingToday();
    trainingCard_->setParent(content);
    dietCard_ = cardDietToday();
    dietCard_->setParent(content);
    cardsBuiltFor_ = loadSerial_;
    twoColumns_ = width() > kSingleColumnMaxWidth;
    placeCards();
}

void TodayPage::placeCards()
{
    const int margin = twoColumns_ ? 16 : 12;
    loadedView_->widget()->layout()->setContentsMargins(margin, margin, margin, margin);
    if (!trainingCard_ || !dietCard_)
        return;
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
        grid_->setColumnStretch(1, 0);
    }
    trainingCard_->show();
    dietCard_->show();
}

void TodayPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool two = width() > kSingleColumnMaxWidth;
    if (two != twoColumns_) {
        twoColumns_ = two;
        placeCards();
    }
}

void TodayPage::followCatalogues()
{
    // A finished download shows its entries; until then the lookups give
    // the entries the lists held before.
    if (CatalogueEvents *catalogues = CatalogueEvents::instance())
        connect(catalogues, &CatalogueEvents::replaced, this, [this] {
            cardsBuiltFor_ = 0;
            refresh();
        });
}

void TodayPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Every text is built again in the new language.
        if (QLayout *old = errorView_->layout()) {
            for (QWidget *child : errorView_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                delete child;
            delete old;
        }
        cardsBuiltFor_ = 0;
        refresh();
    }
    QWidget::changeEvent(event);
}

void TodayPage::swapPanel(QWidget *host, QPointer<QWidget> &panel, QWidget *replacement, bool fade)
{
    QPixmap old;
    if (panel) {
        if (fade && panel->isVisible() && !panel->size().isEmpty())
            old = panel->grab();
        delete panel;
    }
    panel = replacement;
    host->layout()->addWidget(replacement);
    if (!old.isNull())
        new FadeOverlay(std::move(old), host);
}

void TodayPage::updateControls()
{
    if (dayPrev_) {
        const int count = int(currentTraining_.trainingDays().size());
        dayPrev_->setEnabled(!isNavigating_ && currentDay_ >= 2);
        dayNext_->setEnabled(!isNavigating_ && currentDay_ < count);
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

QWidget *TodayPage::emptyCard(const QString &objectName, const QString &icon, const QString &message,
                              std::function<void()> onTap)
{
    auto *card = new TapFrame(TapFrame::Look::Card, nullptr);
    card->setObjectName(objectName);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 28, 16, 28);
    column->setSpacing(12);
    column->addWidget(new TintedSvgIcon(QStringLiteral(":/assets/icons/%1.svg").arg(icon), QSizeF(56, 56),
                                        [](const WidgetColors &c) { return c.secondary; }, card),
                      0, Qt::AlignHCenter);
    column->addWidget(text(message, {.pixelSize = 16, .bold = true, .alignment = Qt::AlignHCenter, .wrap = true}, card,
                           "emptyText"));
    card->setOnTap(std::move(onTap));
    return card;
}

QWidget *TodayPage::cardTrainingToday()
{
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
                                    QString::number(days.size()) + u' ' + s.trainingDaysCountLabel());
    dayHost_ = parts.host;
    connect(parts.prev, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateTrainingDay(false), "Stepping the training day"); });
    connect(parts.next, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateTrainingDay(true), "Stepping the training day"); });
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
    column->addWidget(bandLine(s.textfieldTrainingDayLabel() + u' ' + QString::number(currentDay_) +
                                   QStringLiteral(": ") + day.trainingDayName.value_or(QString()),
                               "todayDayTitle", panel));

    auto *strip = new TapFrame(TapFrame::Look::Strip, panel);
    strip->setObjectName(QStringLiteral("todayExerciseStrip"));
    strip->setFixedHeight(kExerciseStripHeight);
    auto *stripLayout = new QVBoxLayout(strip);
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
        for (const TrainingExercise &exercise : day.trainingDayExercises) {
            const Exercise &entry = getExerciseById(exercise.trainingExerciseId.value_or(0));
            QWidget *tile = pictureTile(entry.postImageUrlMini(), {exercise.trainingExerciseReps.value_or(QString())},
                                        64, row);
            tile->setToolTip(entry.postTitle.value_or(QString()));
            tiles->addWidget(tile);
        }
        tiles->addStretch(1);
        stripLayout->addWidget(horizontalRow(row, strip));
        strip->setOnTap([this] { openTrainingDayViewer(); });
    }
    column->addWidget(strip);

    const QString summary = QString::number(day.trainingDayExercises.size()) + u' ' + s.exercisesSectionLabel() +
                            QStringLiteral("  ·  ") +
                            QString::number(calcularSeriesTotalesEntrenamiento(day.trainingDayExercises)) + u' ' +
                            s.textSeries() + QStringLiteral("  ·  ") + QString::number(dayDuration_) + u' ' +
                            s.textMinutes();
    column->addWidget(text(summary, {.pixelSize = 13, .alignment = Qt::AlignHCenter, .color = &mutedText}, panel,
                           "todayDaySummary"));
    return panel;
}

QWidget *TodayPage::cardDietToday()
{
    mealHost_ = nullptr;
    mealPanel_ = nullptr;
    mealPrev_ = nullptr;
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
                                    QString::number(meals.size()) + u' ' + s.dietMealsCountLabel());
    mealHost_ = parts.host;
    connect(parts.prev, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateDietMeal(false), "Stepping the diet meal"); });
    connect(parts.next, &QAbstractButton::clicked, this,
            [this] { startDetached(navigateDietMeal(true), "Stepping the diet meal"); });
    parts.main->setIcon(onButtonIcon(QStringLiteral("check")));
    parts.main->setText(s.buttonMealComplete());
    connect(parts.main, &QPushButton::clicked, this, [this] { startDetached(completeMeal(), "Completing the meal"); });
    mealPrev_ = parts.prev;
    mealNext_ = parts.next;

    parts.column->addWidget(datesRow(currentDiet_, parts.card));
    return parts.card;
}

QWidget *TodayPage::buildDietContent()
{
    const S &s = S::current();
    const DietMeal &meal = currentDiet_.dietMeals()[currentMeal_ - 1];
    shownMeal_ = currentMeal_;

    const double calories = calculateMealNutrients(meal).calories;
    const QString kcal = QString::number(std::llround(calories));
    const QString kj = QString::number(std::llround(calories * kKilojoulesPerKilocalorie));

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("todayMealPanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(bandLine(s.dietMealLabel() + u' ' + QString::number(currentMeal_) + QStringLiteral(": ") +
                                   meal.mealName.value_or(QString()) + QStringLiteral(" (") + kj + u' ' +
                                   s.foodSufixKj() + QStringLiteral(" / ") + kcal + u' ' + s.foodSufixKcal() + u')',
                               "todayMealTitle", panel));

    auto *strip = new TapFrame(TapFrame::Look::Strip, panel);
    strip->setObjectName(QStringLiteral("todayFoodStrip"));
    strip->setFixedHeight(kFoodStripHeight);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(1, 1, 1, 1);
    const bool anyFood = std::any_of(meal.mealOptions.begin(), meal.mealOptions.end(),
                                     [](const DietMealOption &option) { return !option.mealFoods().empty(); });
    if (!anyFood) {
        stripLayout->addWidget(text(s.homePageCardCurrentDietEmptyMeals(),
                                    {.pixelSize = 14, .alignment = Qt::AlignHCenter, .wrap = true, .color = &mutedText},
                                    strip, "todayStripEmpty"),
                               0, Qt::AlignVCenter);
    } else {
        auto *row = new QWidget;
        auto *boxes = new QHBoxLayout(row);
        boxes->setContentsMargins(6, 4, 6, 4);
        boxes->setSpacing(8);
        for (std::size_t i = 0; i < meal.mealOptions.size(); ++i) {
            auto *box = new OutlinedBox(row);
            box->setObjectName(QStringLiteral("todayOption"));
            auto *boxColumn = new QVBoxLayout(box);
            boxColumn->setContentsMargins(6, 3, 6, 3);
            boxColumn->setSpacing(2);
            boxColumn->addWidget(text(s.dietMealOptionsMenuLabel() + u' ' + QString::number(i + 1),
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
                foods->addWidget(
                    pictureTile(entry.imageUrlMini(), {entry.title, amount + u' ' + s.foodSufixGr()}, 72, box));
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
        stripLayout->addWidget(horizontalRow(row, strip));
        strip->setOnTap([this] { openDietMealViewer(); });
    }
    column->addWidget(strip);
    return panel;
}

QWidget *todayRoutePage(QString key)
{
    auto *page = new PageScaffold([] { return S::current().todayLabel(); }, new TodayPage(std::move(key)));
    page->setObjectName(QStringLiteral("todayRoutePage"));
    return page;
}

} // namespace trevalo
