/*
 * Shows and edits the days of a training as numbered pages, with a summary and a card per exercise
 * entry. Typing repetitions writes to the model and refreshes the summary; adding, replacing,
 * moving or removing an entry writes to the model and then calls rebuild(). shown_ maps day and
 * entry positions to the widgets on screen: rebuildStarts() empties it and the page builders fill
 * it in order. The minutes come later from a coroutine that drops outdated answers.
 */
#include "page/trainings/training_days.h"

#include "controller/detached.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "page/exercises/exercise_list_page.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/training_info_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace trevalo {

namespace {

constexpr QChar kInfinity(0x221E);
constexpr int kPictureSide = 100;
constexpr qreal kPictureRadius = 8;

// QChar::isDigit() would also accept the digits of other scripts, which the [0-9] patterns below
// do not match.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

CleanedReps cleanRepetitionText(const QString &input, bool cardio)
{
    QString text = input.toLower();
    bool changed = false;
    if (cardio) {
        QString digits;
        for (const QChar c : std::as_const(text))
            if (isAsciiDigit(c))
                digits.append(c);
        // Digits are gathered from the whole text before the cut: "1x2y3" gives "123" and then
        // "12".
        if (digits.size() > 2) {
            digits.truncate(2);
            changed = true;
        }
        text = digits;
    } else {
        // Anything but a digit or a dash turns into the infinity sign, so a typed letter or space
        // produces it.
        for (QChar &c : text)
            if (!isAsciiDigit(c) && c != u'-')
                c = kInfinity;
        static const QRegularExpression infinities(QStringLiteral("\u221E+"));
        static const QRegularExpression dashes(QStringLiteral("-{2,}"));
        // Keeps the first two digits of a longer run: 100 becomes 10 and 1234 becomes 12.
        static const QRegularExpression longNumber(QStringLiteral("([0-9]{2})[0-9]+"));
        text.replace(infinities, QString(kInfinity));
        text.replace(dashes, QStringLiteral("-"));
        if (text.contains(longNumber)) {
            text.replace(longNumber, QStringLiteral("\\1"));
            changed = true;
        }
        QStringList parts = text.split(u'-');
        for (QString &part : parts)
            if (part.contains(kInfinity))
                part = QString(kInfinity);
        text = parts.join(u'-');
        // Runs of dashes are down to one by now, so removing a single character is enough: "--8"
        // became "-8" and ends as "8". A dash at the end is kept, or "12-10" could not be typed
        // past "12-".
        if (text.startsWith(u'-')) {
            text.remove(0, 1);
            changed = true;
        }
    }
    return CleanedReps{text, changed || text != input};
}

QString defaultRepetitionText(bool cardio)
{
    // Both texts pass through cleanRepetitionText() unchanged, so a new entry starts in the form
    // that typing would leave it in.
    return cardio ? QStringLiteral("4") : QStringLiteral("12-10-8-\u221E");
}

bool isCardioExercise(qint64 id)
{
    // An exercise without a type counts as not being cardio.
    return getExerciseById(id).typeExercise.value_or(QString()) == QLatin1String("Cardio");
}

TrainingDaysView::TrainingDaysView(Training &training, QWidget *parent)
    : NumberedPagesView({.post = QStringLiteral("training"),
                         .unit = QStringLiteral("Day"),
                         .label = &S::textfieldTrainingDayLabel,
                         .addText = &S::buttonAddDay},
                        parent),
      training_(training)
{
    // The page methods below read training_, which is set by now.
    reload();
}

std::vector<TrainingDay> &TrainingDaysView::days()
{
    return training_.mutableTrainingDays();
}

int TrainingDaysView::pageCount() const
{
    return int(training_.trainingDays().size());
}

int TrainingDaysView::dayPagesHeight(const Training &training, bool editing)
{
    std::size_t most = 0;
    for (const TrainingDay &day : training.trainingDays())
        most = std::max(most, day.trainingDayExercises.size());
    // One height for the pages, taken from the day with the most entries. With at most 3 entries,
    // editing gives 220 + 330 + 50 = 600; without days or entries, reading gives 220.
    return 220 + 110 * int(most) + (editing ? 50 : 0);
}

QString TrainingDaysView::pageName(int day) const
{
    return training_.trainingDays()[day].trainingDayName.value_or(QString());
}

void TrainingDaysView::nameEdited(int day, const QString &text)
{
    // An edit for a day the model no longer has is dropped.
    if (day < pageCount())
        days()[day].trainingDayName = text;
}

void TrainingDaysView::appendPage(const QString &name)
{
    days().emplace_back(name, std::vector<TrainingExercise>{});
}

void TrainingDaysView::swapPages(int a, int b)
{
    // Whole days trade places, entries included. Here and in erasePage() the positions must exist,
    // as neither method checks them.
    std::swap(days()[a], days()[b]);
}

void TrainingDaysView::erasePage(int day)
{
    days().erase(days().begin() + day);
}

void TrainingDaysView::rebuildStarts(int count)
{
    // Cleared first because resize() alone would keep the old widgets and counters of the days
    // that remain. The slots must exist before buildPageBody() indexes them.
    shown_.clear();
    shown_.resize(count);
}

void TrainingDaysView::buildPageBody(int day, QVBoxLayout *column, QWidget *page)
{
    const S &s = S::current();
    const TrainingDay &data = training_.trainingDays()[day];
    DayWidgets &shown = shown_[day];

    column->addSpacing(8);
    auto *summary = new OutlineBox(page);
    summary->setObjectName(QStringLiteral("trainingDaySummary"));
    auto *tiles = new QHBoxLayout(summary);
    tiles->setContentsMargins(8, 8, 8, 8);
    // Stored before the box has content: refreshSummary(), called at the end, fills it and returns
    // early when no box is stored.
    shown.summary = summary;
    column->addWidget(summary);

    column->addSpacing(8);
    const int entries = int(data.trainingDayExercises.size());
    // Built in ascending order because buildEntryCard() appends to the lists of the day.
    for (int k = 0; k < entries; ++k) {
        QWidget *card = buildEntryCard(day, k, page);
        column->addWidget(card);
        if (k + 1 < entries)
            column->addSpacing(2);
    }

    if (isEditing()) {
        column->addSpacing(8);
        auto *add = new SecondaryButton(themedIcon(QStringLiteral("add"), [] { return currentTheme().scheme.primaryFixed; }),
                                        s.buttonAddExercises(), page);
        add->setObjectName(QStringLiteral("trainingAddExercises"));
        connect(add, &QPushButton::clicked, this,
                [this, day] { startDetached(addExercises(day), "Adding exercises"); });
        shown.addExercises = add;
        column->addWidget(add);
        column->addSpacing(8);
    }
    refreshSummary(day);
}

QWidget *TrainingDaysView::buildEntryCard(int day, int entry, QWidget *parent)
{
    const S &s = S::current();
    const TrainingExercise &data = training_.trainingDays()[day].trainingDayExercises[entry];
    const int entries = int(training_.trainingDays()[day].trainingDayExercises.size());
    // A copy: a catalogue download may replace the list.
    const Exercise exercise = getExerciseById(data.trainingExerciseId.value_or(0));
    // Decides the label, the placeholder and the cleaning rule of the repetitions field.
    const bool cardio = exercise.typeExercise.value_or(QString()) == QLatin1String("Cardio");

    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("trainingEntryCard"));
    card->setProperty(style::kCard, true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    QWidget *picture = customImageWidget(exercise.postImageUrlMini(), kPictureRadius, card);
    picture->setObjectName(QStringLiteral("trainingEntryPicture"));
    picture->setAccessibleName(exercise.postTitle.value_or(QString()));
    picture->setFixedSize(kPictureSide, kPictureSide);
    row->addWidget(picture, 0, Qt::AlignVCenter);

    auto *body = new QVBoxLayout;
    body->setSpacing(8);
    auto *title = new SchemeText(exercise.postTitle.value_or(QString()), {.pixelSize = 16, .bold = true}, card);
    title->setObjectName(QStringLiteral("trainingEntryTitle"));
    title->setToolTip(exercise.postTitle.value_or(QString()));
    body->addWidget(title);
    auto *repsRow = new QHBoxLayout;
    repsRow->setSpacing(4);
    auto *reps = new OutlinedLineEdit(card);
    reps->setObjectName(QStringLiteral("trainingEntryReps"));
    reps->setLabel(cardio ? s.textfieldTrainingSeriesCardioLabel() : s.textfieldTrainingRepsLabel());
    reps->setPlaceholderText(cardio ? QStringLiteral("4") : QStringLiteral("10-8-6-\u221E..."));
    reps->setText(data.trainingExerciseReps.value_or(QString()));
    reps->setEnabled(isEditing());
    // textEdited fires for the user's typing and not for setText(), so the rewrite inside does not
    // call this handler again. day and entry are positions from the time of building, hence the
    // range check before the write.
    connect(reps, &QLineEdit::textEdited, this, [this, day, entry, cardio, reps](const QString &typed) {
        const CleanedReps cleaned = cleanRepetitionText(typed, cardio);
        // setText() clears the undo history and moves the cursor, so a text that needs no cleaning
        // is left as the user typed it.
        if (cleaned.rewrite) {
            reps->setText(cleaned.text);
            reps->setCursorPosition(int(cleaned.text.size()));
        }
        if (day >= pageCount() || entry >= int(days()[day].trainingDayExercises.size()))
            return;
        days()[day].trainingDayExercises[entry].trainingExerciseReps = cleaned.text;
        // The summary is computed from the stored entries, so it is refreshed after the write.
        refreshSummary(day);
    });
    repsRow->addWidget(reps, 1);
    if (isEditing()) {
        QToolButton *replace = flatIconButton("trainingEntryReplace", QStringLiteral("autorenew"), &S::buttonReplace, card);
        connect(replace, &QToolButton::clicked, this,
                [this, day, entry] { startDetached(replaceExercise(day, entry), "Replacing an exercise"); });
        QToolButton *remove = flatIconButton("trainingEntryDelete", QStringLiteral("delete"), &S::buttonDelete, card);
        remove->setProperty(style::kVariant, "circle");
        connect(remove, &QToolButton::clicked, this, [this, day, entry] { removeEntry(day, entry); });
        repsRow->addWidget(replace);
        repsRow->addWidget(remove);
    }
    body->addLayout(repsRow);
    row->addLayout(body, 1);

    if (isEditing()) {
        auto *moves = new QVBoxLayout;
        moves->setSpacing(4);
        QToolButton *up = flatIconButton("trainingEntryUp", QStringLiteral("arrow_upward"), &S::buttonMoveUp, card);
        // Of 3 entries the first has Up disabled and the last has Down disabled; a single entry
        // has both disabled.
        up->setEnabled(entry > 0);
        connect(up, &QToolButton::clicked, this, [this, day, entry] { moveEntry(day, entry, entry - 1); });
        QToolButton *down = flatIconButton("trainingEntryDown", QStringLiteral("arrow_downward"), &S::buttonMoveDown, card);
        down->setEnabled(entry + 1 < entries);
        connect(down, &QToolButton::clicked, this, [this, day, entry] { moveEntry(day, entry, entry + 1); });
        moves->addWidget(up);
        moves->addWidget(down);
        row->addLayout(moves);
    }

    DayWidgets &shown = shown_[day];
    // The position in cards and reps equals the entry's index, which entryCard() and repsField()
    // rely on.
    shown.cards.push_back(card);
    shown.reps.push_back(reps);
    return card;
}

void TrainingDaysView::refreshSummary(int day)
{
    if (day < 0 || day >= int(shown_.size()) || !shown_[day].summary || day >= pageCount())
        return;
    QWidget *summary = shown_[day].summary;
    QLayout *tiles = summary->layout();
    // takeAt() hands over the layout item, which is deleted here, but not its widget, which is
    // still a child of the box and has to be removed separately. It returns null once the layout
    // is empty.
    while (QLayoutItem *item = tiles->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The old tile lives on until the event loop deletes it. Without its name it cannot be
            // what showMinutes() finds when it looks for the minutes tile.
            old->setObjectName(QString());
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const S &s = S::current();
    const auto &entries = training_.trainingDays()[day].trainingDayExercises;
    // The cast holds because buildPageBody() gave the box a QHBoxLayout.
    auto *box = static_cast<QHBoxLayout *>(tiles);
    const auto add = [&](const char *name, const char *icon, qint64 value, const QString &label) {
        QWidget *tile = buildTrainingInfoItem(summary, QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(icon)),
                                              QString::number(value), label);
        tile->setObjectName(QLatin1String(name));
        box->addWidget(tile, 1, Qt::AlignTop);
    };
    add("trainingDayExercises", "fitness_center", qint64(entries.size()), s.exercisesSectionLabel());
    add("trainingDaySets", "repeat", calcularSeriesTotalesEntrenamiento(entries), s.textSeries());
    // Shows 0 until showMinutes() swaps in a tile with the estimate.
    add("trainingDayMinutes", "timer", 0, s.textMinutes());
    startDetached(showMinutes(day), "Estimating a day's minutes");
}

QCoro::Task<> TrainingDaysView::showMinutes(int day)
{
    QPointer<TrainingDaysView> self(this);
    // Numbers the requests of a day: after two quick edits the answer to the first no longer
    // matches the counter, even if it arrives last. rebuildStarts() makes fresh counters, so the
    // box is compared as well.
    const quint64 serial = ++shown_[day].minutesSerial;
    QPointer<QWidget> summary = shown_[day].summary;
    // A copy, so edits made during the wait do not change the entries being estimated.
    std::vector<TrainingExercise> entries = training_.trainingDays()[day].trainingDayExercises;
    QCoro::Task<qint64> estimate = calcularDuracionTotalEntrenamiento(std::move(entries));
    const qint64 minutes = co_await std::move(estimate);
    // A later edit or a rebuild made this answer stale.
    if (!self || !summary || day >= int(shown_.size()) || shown_[day].summary != summary ||
        shown_[day].minutesSerial != serial)
        co_return;
    QWidget *old = summary->findChild<QWidget *>(QStringLiteral("trainingDayMinutes"));
    if (!old)
        co_return;
    auto *box = static_cast<QHBoxLayout *>(summary->layout());
    // The place is read before the old tile leaves the layout, so the new one goes where it was:
    // position 2, after exercises and series.
    const int at = box->indexOf(old);
    QWidget *tile = buildTrainingInfoItem(summary, QStringLiteral(":/assets/icons/timer.svg"), QString::number(minutes),
                                          S::current().textMinutes());
    tile->setObjectName(QStringLiteral("trainingDayMinutes"));
    old->setObjectName(QString());
    old->hide();
    box->removeWidget(old);
    old->deleteLater();
    box->insertWidget(at, tile, 1, Qt::AlignTop);
}

QCoro::Task<> TrainingDaysView::addExercises(int day)
{
    QPointer<TrainingDaysView> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> picking = navigator->push(new ExerciseListPage(true, false));
    const QVariant picked = co_await std::move(picking);
    // The picker can stay open for long, and meanwhile the view may be deleted or days removed, so
    // both are checked after the wait.
    if (!self || day < 0 || day >= pageCount())
        co_return;
    // A result that is not such a list converts to an empty one, so leaving the picker without a
    // choice changes nothing.
    const QList<int> ids = picked.value<QList<int>>();
    if (ids.isEmpty())
        co_return;
    // Taken after the wait, since a reference from before it could dangle once the day list has
    // changed.
    auto &entries = days()[day].trainingDayExercises;
    for (const int id : ids)
        entries.emplace_back(qint64(id), defaultRepetitionText(isCardioExercise(id)));
    rebuild(day);
}

QCoro::Task<> TrainingDaysView::replaceExercise(int day, int entry)
{
    QPointer<TrainingDaysView> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // With these flags the answer is read as a single number, where addExercises() reads a list.
    QCoro::Task<QVariant> picking = navigator->push(new ExerciseListPage(false, true));
    const QVariant picked = co_await std::move(picking);
    if (!self || !picked.isValid() || day < 0 || day >= pageCount())
        co_return;
    auto &entries = days()[day].trainingDayExercises;
    if (entry < 0 || entry >= int(entries.size()))
        co_return;
    bool isNumber = false;
    // toInt() returns 0 when it fails, so the flag is needed to keep an unreadable answer from
    // being stored as exercise 0.
    const int id = picked.toInt(&isNumber);
    if (!isNumber)
        co_return;
    // The whole entry is replaced, repetitions included, because the old text may not suit the new
    // type: "12-10-8" is no cardio value.
    entries[entry] = TrainingExercise(qint64(id), defaultRepetitionText(isCardioExercise(id)));
    rebuild(day);
}

void TrainingDaysView::removeEntry(int day, int entry)
{
    if (day < 0 || day >= pageCount())
        return;
    auto &entries = days()[day].trainingDayExercises;
    if (entry < 0 || entry >= int(entries.size()))
        return;
    entries.erase(entries.begin() + entry);
    // The later entries have moved down by one, while their buttons still hold the old positions:
    // after entry 1 of 4 is removed, the card made for entry 2 stands for entry 1. Rebuilding
    // gives them the right numbers.
    rebuild(day);
}

void TrainingDaysView::moveEntry(int day, int entry, int to)
{
    if (day < 0 || day >= pageCount())
        return;
    auto &entries = days()[day].trainingDayExercises;
    const int count = int(entries.size());
    if (entry < 0 || entry >= count || to < 0 || to >= count || entry == to)
        return;
    // Up and Down pass a neighbour, for which a swap is the same as a move. A target further away
    // would trade places with the entry and leave those between where they are.
    std::swap(entries[entry], entries[to]);
    rebuild(day);
}

// Goes through the days without stopping at the first unnamed one, so the fields are marked
// together. If the first and third of 3 days lack a name, both get the error, the first is brought
// up and the result is false. A training without days passes.
bool TrainingDaysView::validate()
{
    int firstWrong = -1;
    for (int i = 0; i < pageCount(); ++i) {
        const bool empty = training_.trainingDays()[i].trainingDayName.value_or(QString()).isEmpty();
        // An empty message is passed for a named day, which clears an error left from an earlier
        // call. A name of blanks counts as a name.
        setFieldError(nameField(i), nameError(i), empty ? S::current().textfieldTrainingDayError() : QString());
        if (empty && firstWrong < 0)
            firstWrong = i;
    }
    if (firstWrong >= 0)
        setCurrentPage(firstWrong);
    return firstWrong < 0;
}

OutlinedLineEdit *TrainingDaysView::repsField(int day, int entry) const
{
    if (day < 0 || day >= int(shown_.size()) || entry < 0 || entry >= int(shown_[day].reps.size()))
        return nullptr;
    // Null as well once the field has been destroyed, since the lists hold guarded pointers.
    return shown_[day].reps[entry].data();
}

QWidget *TrainingDaysView::entryCard(int day, int entry) const
{
    if (day < 0 || day >= int(shown_.size()) || entry < 0 || entry >= int(shown_[day].cards.size()))
        return nullptr;
    return shown_[day].cards[entry].data();
}

QWidget *TrainingDaysView::daySummary(int day) const
{
    return day >= 0 && day < int(shown_.size()) ? shown_[day].summary.data() : nullptr;
}

QPushButton *TrainingDaysView::addExercisesButton(int day) const
{
    // Also null while reading, because the button is made only in editing mode.
    return day >= 0 && day < int(shown_.size()) ? shown_[day].addExercises.data() : nullptr;
}

} // namespace trevalo
