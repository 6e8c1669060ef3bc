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

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace trevalo {

namespace {

constexpr QChar kInfinity(0x221E);
constexpr int kPictureSide = 100;
constexpr qreal kPictureRadius = 8;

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
        if (digits.size() > 2) {
            digits.truncate(2);
            changed = true;
        }
        text = digits;
    } else {
        for (QChar &c : text)
            if (!isAsciiDigit(c) && c != u'-')
                c = kInfinity;
        static const QRegularExpression infinities(QStringLiteral("\u221E+"));
        static const QRegularExpression dashes(QStringLiteral("-{2,}"));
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
        if (text.startsWith(u'-')) {
            text.remove(0, 1);
            changed = true;
        }
    }
    return CleanedReps{text, changed || text != input};
}

QString defaultRepetitionText(bool cardio)
{
    return cardio ? QStringLiteral("4") : QStringLiteral("12-10-8-\u221E");
}

bool isCardioExercise(qint64 id)
{
    return getExerciseById(id).typeExercise.value_or(QString()) == QLatin1String("Cardio");
}

TrainingDaysView::TrainingDaysView(Training &training, QWidget *parent) : QWidget(parent), training_(training)
{
    setObjectName(QStringLiteral("trainingDays"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuild(0);
}

std::vector<TrainingDay> &TrainingDaysView::days()
{
    return training_.mutableTrainingDays();
}

int TrainingDaysView::dayCount() const
{
    return int(training_.trainingDays().size());
}

int TrainingDaysView::currentDay() const
{
    return tabs_ ? tabs_->currentIndex() : -1;
}

void TrainingDaysView::setCurrentDay(int day)
{
    if (tabs_ && day >= 0 && day < tabs_->count())
        tabs_->setCurrentIndex(day);
}

void TrainingDaysView::setEditing(bool editing)
{
    editing_ = editing;
    rebuild(std::max(0, currentDay()));
}

void TrainingDaysView::reload()
{
    rebuild(0);
}

int TrainingDaysView::dayPagesHeight(const Training &training, bool editing)
{
    std::size_t most = 0;
    for (const TrainingDay &day : training.trainingDays())
        most = std::max(most, day.trainingDayExercises.size());
    return 220 + 110 * int(most) + (editing ? 50 : 0);
}

int TrainingDaysView::dayPagesHeight() const
{
    return pages_ ? pages_->height() : 0;
}

void TrainingDaysView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild(std::max(0, currentDay()));
}

void TrainingDaysView::rebuild(int showDay)
{
    // The old widgets may be running the slot that asked for this.
    if (content_) {
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    shown_.clear();
    tabs_ = nullptr;
    pages_ = nullptr;
    addDay_ = nullptr;

    const S &s = S::current();
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("trainingDaysContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (editing_) {
        addDay_ = new QPushButton(themedIcon(QStringLiteral("add")), s.buttonAddDay(), content);
        addDay_->setObjectName(QStringLiteral("trainingAddDay"));
        connect(addDay_, &QPushButton::clicked, this, &TrainingDaysView::addDay);
        column->addWidget(addDay_);
        column->addSpacing(8);
    }

    const int count = dayCount();
    if (count > 0) {
        tabs_ = new QTabBar(content);
        tabs_->setObjectName(QStringLiteral("trainingDayTabs"));
        addNumberedTabs(tabs_, s.textfieldTrainingDayLabel(), count, column);

        pages_ = new QStackedWidget(content);
        pages_->setObjectName(QStringLiteral("trainingDayPages"));
        shown_.resize(count);
        for (int i = 0; i < count; ++i)
            pages_->addWidget(buildDayPage(i, pages_));
        for (int i = 0; i < count; ++i)
            refreshSummary(i);
        pages_->setFixedHeight(std::max(dayPagesHeight(training_, editing_), pages_->sizeHint().height()));
        column->addWidget(pages_);
        linkTabPages(tabs_, pages_, showDay);
    }

    content_ = content;
    layout()->addWidget(content);
    Q_EMIT rebuilt();
}

QWidget *TrainingDaysView::buildDayPage(int day, QWidget *parent)
{
    const S &s = S::current();
    const int count = dayCount();
    const TrainingDay &data = training_.trainingDays()[day];
    DayWidgets &shown = shown_[day];

    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("trainingDayPage"));
    shown.page = page;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(16);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto *name = new OutlinedLineEdit(page);
    name->setObjectName(QStringLiteral("trainingDayName"));
    name->setLabel(s.textfieldTrainingDayLabel());
    name->setText(data.trainingDayName.value_or(QString()));
    name->setEnabled(editing_);
    shown.name = name;
    nameRow->addWidget(name, 1);
    QLabel *nameError = fieldErrorLabel(QStringLiteral("trainingDayNameError"), page);
    shown.nameError = nameError;
    connect(name, &QLineEdit::textEdited, this, [this, day, name, nameError](const QString &text) {
        if (day < dayCount())
            days()[day].trainingDayName = text;
        if (nameError->isVisible() && !text.isEmpty())
            setFieldError(name, nameError, QString());
    });
    if (editing_) {
        QToolButton *left = flatIconButton("trainingDayLeft", QStringLiteral("arrow_back"), page);
        left->setEnabled(day > 0);
        connect(left, &QToolButton::clicked, this, [this, day] { moveDay(day, day - 1); });
        QToolButton *right = flatIconButton("trainingDayRight", QStringLiteral("arrow_forward"), page);
        right->setEnabled(day + 1 < count);
        connect(right, &QToolButton::clicked, this, [this, day] { moveDay(day, day + 1); });
        QToolButton *remove = flatIconButton("trainingDayDelete", QStringLiteral("delete"), page);
        connect(remove, &QToolButton::clicked, this, [this, day] { removeDay(day); });
        nameRow->addWidget(left);
        nameRow->addWidget(right);
        nameRow->addWidget(remove);
    }
    column->addLayout(nameRow);
    column->addWidget(nameError);

    column->addSpacing(8);
    auto *summary = new OutlineBox(page);
    summary->setObjectName(QStringLiteral("trainingDaySummary"));
    auto *tiles = new QHBoxLayout(summary);
    tiles->setContentsMargins(8, 8, 8, 8);
    shown.summary = summary;
    column->addWidget(summary);

    column->addSpacing(8);
    const int entries = int(data.trainingDayExercises.size());
    for (int k = 0; k < entries; ++k) {
        QWidget *card = buildEntryCard(day, k, page);
        column->addWidget(card);
        if (k + 1 < entries)
            column->addSpacing(2);
    }

    if (editing_) {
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
    column->addStretch(1);
    return page;
}

QWidget *TrainingDaysView::buildEntryCard(int day, int entry, QWidget *parent)
{
    const S &s = S::current();
    const TrainingExercise &data = training_.trainingDays()[day].trainingDayExercises[entry];
    const int entries = int(training_.trainingDays()[day].trainingDayExercises.size());
    // A copy: a catalogue download may replace the list.
    const Exercise exercise = getExerciseById(data.trainingExerciseId.value_or(0));
    const bool cardio = exercise.typeExercise.value_or(QString()) == QLatin1String("Cardio");

    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("trainingEntryCard"));
    card->setProperty(style::kCard, true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    QWidget *picture = customImageWidget(exercise.postImageUrlMini(), kPictureRadius, card);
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
    reps->setEnabled(editing_);
    connect(reps, &QLineEdit::textEdited, this, [this, day, entry, cardio, reps](const QString &typed) {
        const CleanedReps cleaned = cleanRepetitionText(typed, cardio);
        if (cleaned.rewrite) {
            reps->setText(cleaned.text);
            reps->setCursorPosition(int(cleaned.text.size()));
        }
        if (day >= dayCount() || entry >= int(days()[day].trainingDayExercises.size()))
            return;
        days()[day].trainingDayExercises[entry].trainingExerciseReps = cleaned.text;
        refreshSummary(day);
    });
    repsRow->addWidget(reps, 1);
    if (editing_) {
        QToolButton *replace = flatIconButton("trainingEntryReplace", QStringLiteral("autorenew"), card);
        connect(replace, &QToolButton::clicked, this,
                [this, day, entry] { startDetached(replaceExercise(day, entry), "Replacing an exercise"); });
        QToolButton *remove = flatIconButton("trainingEntryDelete", QStringLiteral("delete"), card);
        remove->setProperty(style::kVariant, "circle");
        connect(remove, &QToolButton::clicked, this, [this, day, entry] { removeEntry(day, entry); });
        repsRow->addWidget(replace);
        repsRow->addWidget(remove);
    }
    body->addLayout(repsRow);
    row->addLayout(body, 1);

    if (editing_) {
        auto *moves = new QVBoxLayout;
        moves->setSpacing(4);
        QToolButton *up = flatIconButton("trainingEntryUp", QStringLiteral("arrow_upward"), card);
        up->setEnabled(entry > 0);
        connect(up, &QToolButton::clicked, this, [this, day, entry] { moveEntry(day, entry, entry - 1); });
        QToolButton *down = flatIconButton("trainingEntryDown", QStringLiteral("arrow_downward"), card);
        down->setEnabled(entry + 1 < entries);
        connect(down, &QToolButton::clicked, this, [this, day, entry] { moveEntry(day, entry, entry + 1); });
        moves->addWidget(up);
        moves->addWidget(down);
        row->addLayout(moves);
    }

    DayWidgets &shown = shown_[day];
    shown.cards.push_back(card);
    shown.reps.push_back(reps);
    return card;
}

void TrainingDaysView::refreshSummary(int day)
{
    if (day < 0 || day >= int(shown_.size()) || !shown_[day].summary || day >= dayCount())
        return;
    QWidget *summary = shown_[day].summary;
    QLayout *tiles = summary->layout();
    while (QLayoutItem *item = tiles->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->setObjectName(QString());
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const S &s = S::current();
    const auto &entries = training_.trainingDays()[day].trainingDayExercises;
    auto *box = static_cast<QHBoxLayout *>(tiles);
    const auto add = [&](const char *name, const char *icon, qint64 value, const QString &label) {
        QWidget *tile = buildTrainingInfoItem(summary, QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(icon)),
                                              QString::number(value), label);
        tile->setObjectName(QLatin1String(name));
        box->addWidget(tile, 1, Qt::AlignTop);
    };
    add("trainingDayExercises", "fitness_center", qint64(entries.size()), s.exercisesSectionLabel());
    add("trainingDaySets", "repeat", calcularSeriesTotalesEntrenamiento(entries), s.textSeries());
    add("trainingDayMinutes", "timer", 0, s.textMinutes());
    startDetached(showMinutes(day), "Estimating a day's minutes");
}

QCoro::Task<> TrainingDaysView::showMinutes(int day)
{
    QPointer<TrainingDaysView> self(this);
    const quint64 serial = ++shown_[day].minutesSerial;
    QPointer<QWidget> summary = shown_[day].summary;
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

void TrainingDaysView::addDay()
{
    const QString name = S::current().textfieldTrainingDayLabel() + u' ' + QString::number(dayCount() + 1);
    days().emplace_back(name, std::vector<TrainingExercise>{});
    rebuild(dayCount() - 1);
}

void TrainingDaysView::moveDay(int day, int to)
{
    const int count = dayCount();
    if (day < 0 || day >= count || to < 0 || to >= count || day == to)
        return;
    std::swap(days()[day], days()[to]);
    rebuild(to);
}

void TrainingDaysView::removeDay(int day)
{
    if (day < 0 || day >= dayCount())
        return;
    days().erase(days().begin() + day);
    rebuild(std::min(day, dayCount() - 1));
}

QCoro::Task<> TrainingDaysView::addExercises(int day)
{
    QPointer<TrainingDaysView> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> picking = navigator->push(new ExerciseListPage(true, false));
    const QVariant picked = co_await std::move(picking);
    if (!self || day < 0 || day >= dayCount())
        co_return;
    const QList<int> ids = picked.value<QList<int>>();
    if (ids.isEmpty())
        co_return;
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
    QCoro::Task<QVariant> picking = navigator->push(new ExerciseListPage(false, true));
    const QVariant picked = co_await std::move(picking);
    if (!self || !picked.isValid() || day < 0 || day >= dayCount())
        co_return;
    auto &entries = days()[day].trainingDayExercises;
    if (entry < 0 || entry >= int(entries.size()))
        co_return;
    bool isNumber = false;
    const int id = picked.toInt(&isNumber);
    if (!isNumber)
        co_return;
    entries[entry] = TrainingExercise(qint64(id), defaultRepetitionText(isCardioExercise(id)));
    rebuild(day);
}

void TrainingDaysView::removeEntry(int day, int entry)
{
    if (day < 0 || day >= dayCount())
        return;
    auto &entries = days()[day].trainingDayExercises;
    if (entry < 0 || entry >= int(entries.size()))
        return;
    entries.erase(entries.begin() + entry);
    rebuild(day);
}

void TrainingDaysView::moveEntry(int day, int entry, int to)
{
    if (day < 0 || day >= dayCount())
        return;
    auto &entries = days()[day].trainingDayExercises;
    const int count = int(entries.size());
    if (entry < 0 || entry >= count || to < 0 || to >= count || entry == to)
        return;
    std::swap(entries[entry], entries[to]);
    rebuild(day);
}

bool TrainingDaysView::validate()
{
    int firstWrong = -1;
    for (int i = 0; i < int(shown_.size()) && i < dayCount(); ++i) {
        const bool empty = training_.trainingDays()[i].trainingDayName.value_or(QString()).isEmpty();
        setFieldError(shown_[i].name, shown_[i].nameError, empty ? S::current().textfieldTrainingDayError() : QString());
        if (empty && firstWrong < 0)
            firstWrong = i;
    }
    if (firstWrong >= 0)
        setCurrentDay(firstWrong);
    return firstWrong < 0;
}

QTabBar *TrainingDaysView::tabBar() const
{
    return tabs_;
}

QPushButton *TrainingDaysView::addDayButton() const
{
    return addDay_;
}

OutlinedLineEdit *TrainingDaysView::dayNameField(int day) const
{
    return day >= 0 && day < int(shown_.size()) ? shown_[day].name.data() : nullptr;
}

QLabel *TrainingDaysView::dayNameError(int day) const
{
    return day >= 0 && day < int(shown_.size()) ? shown_[day].nameError.data() : nullptr;
}

OutlinedLineEdit *TrainingDaysView::repsField(int day, int entry) const
{
    if (day < 0 || day >= int(shown_.size()) || entry < 0 || entry >= int(shown_[day].reps.size()))
        return nullptr;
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
    return day >= 0 && day < int(shown_.size()) ? shown_[day].addExercises.data() : nullptr;
}

} // namespace trevalo
