/*
 * Shows the days of a training as pages in a viewer sheet, after first working out how long they
 * take. The constructor builds a stack of a progress view and a pager, then starts
 * loadDurations(), which stores the estimates in minutes_. showDays() then gives the pager its
 * page builder and emits loaded(). The pager's signals lead to follow(), which keeps current_, the
 * title and the navigation row in step. Pages read minutes_ while they are built, so the estimates
 * have to come first.
 */
#include "page/trainings/training_day_dialog.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/pager.h"
#include "widget/post/training_info_item.h"
#include "widget/kit/language_follower.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace trevalo {

namespace {

constexpr int kPictureSide = 80;
constexpr qreal kPictureRadius = 8;

// The tooltip repeats the whole text for when the label is too narrow to show it. Without a role
// the label keeps its default style.
ElidedLabel *line(const QString &text, const char *name, QWidget *parent, const char *role = nullptr)
{
    auto *label = new ElidedLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (role)
        label->setProperty(style::kRole, role);
    label->setToolTip(text);
    return label;
}

QString equipmentText(const QStringList &keys)
{
    const LabelMap labels = mapGlobalExerciseEquipment();
    QStringList shown;
    // The key is passed as its own fallback, so equipment without a label still appears in the
    // list.
    for (const QString &key : keys)
        shown << labels.labelOr(key, key);
    return shown.join(QStringLiteral(", "));
}

} // namespace

TrainingDayDialog::TrainingDayDialog(std::vector<TrainingDay> days, int startIndex, bool isMine, Navigator *navigator,
                                     Estimator estimate, QWidget *parent)
    : ViewerSheetPanel(QString(), new QWidget, parent), days_(std::move(days)), isMine_(isMine),
      navigator_(navigator), estimate_(std::move(estimate))
{
    setObjectName(QStringLiteral("trainingDayDialog"));
    // Calling an empty std::function would throw, so the default is put in place before
    // loadDurations() copies the member.
    if (!estimate_)
        estimate_ = [](std::vector<TrainingExercise> entries) {
            return calcularDuracionTotalEntrenamiento(std::move(entries));
        };
    const int count = int(days_.size());
    // std::clamp needs its lower bound not to exceed the upper one, so an empty list is handled
    // apart. With 3 days a start of 7 becomes 2 and -1 becomes 0.
    current_ = count > 0 ? std::clamp(startIndex, 0, count - 1) : 0;

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack_ = new QStackedWidget(body());
    column->addWidget(stack_);

    progress_ = new QWidget(stack_);
    progress_->setObjectName(QStringLiteral("trainingDayProgress"));
    auto *centre = new QVBoxLayout(progress_);
    centre->addWidget(new CircularProgress(progress_), 0, Qt::AlignCenter);
    // Takes index 0 in the stack. The content added below gets index 1, which showDays() selects
    // by number.
    stack_->addWidget(progress_);

    auto *content = new QWidget(stack_);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    pager_ = new Pager(content);
    pager_->setObjectName(QStringLiteral("trainingDayPager"));
    contentColumn->addWidget(pager_, 1);
    navigation_ = new NavigationRow(content);
    contentColumn->addWidget(navigation_);
    stack_->addWidget(content);

    // Both signals may report the same index; follow() can run twice with it and leave the same
    // state.
    connect(pager_, &Pager::currentChanged, this, &TrainingDayDialog::follow);
    connect(pager_, &Pager::settled, this, &TrainingDayDialog::follow);
    connect(navigation_, &NavigationRow::stepRequested, this, &TrainingDayDialog::navigate);
    follow(current_);
    // Pages and title hold text fetched when they were made, so a new language means making the
    // pages again and setting the title anew.
    whenLanguageChanges(pager_, [this] {
        pager_->remakePages();
        follow(pager_->currentIndex());
    });

    // Only the progress circle until the days are estimated.
    stack_->setCurrentWidget(progress_);
    dragHandle()->hide();
    titleBar()->hide();
    // Without days there is nothing to estimate, so showDays() runs at once and isLoading() is
    // already false when the constructor returns.
    if (days_.empty())
        showDays();
    else
        startDetached(loadDurations(), "Estimating the training days");
}

std::optional<qint64> TrainingDayDialog::minutes(int day) const
{
    // A day whose estimate failed has no entry here, which keeps it apart from a day estimated at
    // 0 minutes.
    const auto found = minutes_.constFind(day);
    return found == minutes_.cend() ? std::nullopt : std::optional(*found);
}

QCoro::Task<> TrainingDayDialog::loadDurations()
{
    // This runs detached and the viewer can be deleted during a co_await, so members are touched
    // again only after self has been checked.
    QPointer<TrainingDayDialog> self(this);
    // Copies: the estimates outlive neither the viewer nor its lists.
    const Estimator estimate = estimate_;
    const std::vector<TrainingDay> days = days_;
    for (int i = 0; i < int(days.size()); ++i) {
        std::optional<qint64> minutes;
        try {
            // The call itself is inside the try as well, because an estimator may throw before it
            // returns a task.
            QCoro::Task<qint64> task = estimate(days[std::size_t(i)].trainingDayExercises);
            minutes = co_await std::move(task);
        } catch (const std::exception &e) {
            qWarning("Estimating day %d failed: %s", i + 1, e.what());
        } catch (...) {
            qWarning("Estimating day %d failed", i + 1);
        }
        if (!self)
            co_return;
        // A failed day is skipped but the numbering stays: if the second of 3 days fails, the map
        // holds keys 0 and 2.
        if (minutes)
            minutes_.insert(i, *minutes);
    }
    showDays();
}

void TrainingDayDialog::showDays()
{
    loading_ = false;
    dragHandle()->show();
    titleBar()->show();
    // current_ gives the pager its starting day. The builder looks days up by index, which works
    // because days_ keeps its contents after construction.
    pager_->setPageSource(int(days_.size()), [this](int i) { return buildDayPage(i); }, current_);
    stack_->setCurrentIndex(1);
    follow(pager_->currentIndex());
    // Emitted last, so a listener finds the pager filled, the title set and navigate() no longer
    // blocked by loading_.
    Q_EMIT loaded();
}

void TrainingDayDialog::follow(int index)
{
    const int count = int(days_.size());
    // Clamped again because the index comes from the pager. Index 1 of 3 gives the position "2/3"
    // in the title; without days the title is the section name alone.
    current_ = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    const QString section = S::current().trainingSectionLabel();
    const QString position = QStringLiteral("%1/%2").arg(current_ + 1).arg(count);
    setTitle(count > 0 ? section + QStringLiteral(" (") + isolated(position) + u')' : section);
    navigation_->setPosition(current_, count);
}

void TrainingDayDialog::navigate(int step)
{
    // current_ is not changed here; it follows when the pager reports the move. On the last of 3
    // days a step of 1 gives 2 + 1 = 3, which is refused, and while loading there are no pages to
    // slide to.
    const int target = current_ + step;
    if (loading_ || target < 0 || target >= int(days_.size()))
        return;
    pager_->moveTo(target, Pager::Move::Slide);
}

QWidget *TrainingDayDialog::buildDayPage(int index)
{
    const S &s = S::current();
    // The index is used unchecked, so it must name an existing day. The finished page is returned
    // without a parent, for the caller to adopt.
    const TrainingDay &day = days_[std::size_t(index)];
    const std::vector<TrainingExercise> &entries = day.trainingDayExercises;

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("trainingDayPage%1").arg(index));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(line(day.trainingDayName.value_or(QString()), "trainingDayName", page, "titleMedium"), 1);
    // A day without exercises gets no button, as there would be nothing to train; the message
    // further down explains the empty page.
    if (!entries.empty()) {
        // On the raised button's fill: in the colour of its text.
        auto *train = new QPushButton(
            themedIcon(QStringLiteral("play"), [] { return currentTheme().scheme.primaryFixed; }), s.buttonTraningNow(),
            page);
        train->setObjectName(QStringLiteral("trainingDayTrainNow"));
        train->setCursor(Qt::PointingHandCursor);
        connect(train, &QPushButton::clicked, this, [this, index] { startDetached(trainNow(index), "Train now"); });
        nameRow->addWidget(train);
    }
    column->addLayout(nameRow);

    auto *summary = new OutlineBox(page);
    summary->setObjectName(QStringLiteral("trainingDaySummary"));
    auto *tiles = new QHBoxLayout(summary);
    tiles->setContentsMargins(8, 8, 8, 8);
    // The tiles get the same stretch, so they share the width of the box evenly.
    const auto addTile = [&](const char *name, const char *icon, qint64 value, const QString &label) {
        QWidget *tile = buildTrainingInfoItem(summary, QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(icon)),
                                              QString::number(value), label);
        tile->setObjectName(QLatin1String(name));
        tiles->addWidget(tile, 1, Qt::AlignTop);
    };
    addTile("trainingDayExercises", "fitness_center", qint64(entries.size()), s.exercisesSectionLabel());
    addTile("trainingDaySets", "repeat", calcularSeriesTotalesEntrenamiento(entries), s.textSeries());
    // Read once, while the page is built. A page made before the estimate was stored would go on
    // showing 0.
    addTile("trainingDayMinutes", "timer", minutes(index).value_or(0), s.textMinutes());
    column->addWidget(summary);

    if (entries.empty()) {
        auto *empty = new QLabel(s.snackErrorTrainingPlayWithoutExercises(), page);
        empty->setObjectName(QStringLiteral("trainingDayEmpty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setProperty(style::kRole, "bodyLarge");
        column->addSpacing(16);
        column->addWidget(empty);
    } else {
        for (const TrainingExercise &entry : entries)
            column->addWidget(buildExerciseRow(entry, page));
    }
    column->addStretch(1);
    // setWidget() takes ownership of the page. It comes after the layout is in place, since the
    // scroll area sizes the widget by that layout.
    scroll->setWidget(page);
    return scroll;
}

QWidget *TrainingDayDialog::buildExerciseRow(const TrainingExercise &entry, QWidget *parent)
{
    const S &s = S::current();
    // A copy: a catalogue download may replace the list.
    const Exercise exercise = getExerciseById(entry.trainingExerciseId.value_or(0));

    // The card gets its four lines whatever the exercise lacks: a missing title, type or
    // repetition text becomes an empty string.
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("trainingDayEntry"));
    card->setProperty(style::kCard, true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    QWidget *picture = customImageWidget(exercise.postImageUrl.value_or(QString()), kPictureRadius, card);
    picture->setObjectName(QStringLiteral("entryPicture"));
    picture->setAccessibleName(exercise.postTitle.value_or(QString()));
    picture->setFixedSize(kPictureSide, kPictureSide);
    row->addWidget(picture, 0, Qt::AlignVCenter);

    const QString type = exercise.typeExercise.value_or(QString());
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(line(exercise.postTitle.value_or(QString()), "entryTitle", card, "titleMedium"));
    // A type without a label leaves the caption with nothing after it, unlike equipment, where the
    // raw key is shown.
    lines->addWidget(line(s.textType() + QStringLiteral(": ") + mapGlobalExerciseType().label(type).value_or(QString()),
                          "entryType", card));
    lines->addWidget(line(s.textEquipment() + QStringLiteral(": ") + equipmentText(exercise.equipment()), "entryEquipment",
                          card));
    lines->addWidget(line(s.textfieldTrainingRepsLabel() + QStringLiteral(": ") +
                              isolated(entry.trainingExerciseReps.value_or(QString())),
                          "entryReps", card));
    row->addLayout(lines, 1);
    return card;
}

QWidget *TrainingDayDialog::stopwatchPage(const TrainingDay &day)
{
    // Virtual, so a subclass can open another page from the same button.
    return pages::cronoPage(day, false, std::nullopt);
}

QCoro::Task<> TrainingDayDialog::trainNow(int index)
{
    if (index < 0 || index >= int(days_.size()))
        co_return;
    // A navigator given to the constructor comes first. If none was given, or it has been
    // destroyed and the QPointer now reads null, the one around this widget is looked up.
    Navigator *navigator = navigator_ ? navigator_.data() : Navigator::of(this);
    QWidget *page = stopwatchPage(days_[std::size_t(index)]);
    // The sheet waits hidden and shows again when the page is left.
    co_await pushAboveSheet(this, navigator, page);
}

DraggableSheet *openTrainingDayDialog(QWidget *context, std::vector<TrainingDay> days, int startIndex, bool isMine)
{
    if (days.empty() || !context)
        return nullptr;
    // Found from context and handed on, so "Train now" opens its page on the caller's own
    // navigator.
    Navigator *navigator = Navigator::of(context);
    return openViewerSheet(context, new TrainingDayDialog(std::move(days), startIndex, isMine, navigator));
}

} // namespace trevalo
