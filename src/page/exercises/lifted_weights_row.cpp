/*
 * Turns entries of the lifted-weights log into display text and checked numbers, and shows the
 * first entry of one exercise's log between two buttons. The functions in lifts also serve the
 * entry sheet and the ranking, so one entry reads the same in each place. In the row,
 * refreshLiftedWeight and applyEntries both replace entries_, lastWeight_ and loading_ and then
 * call rebuild(), which draws from these fields alone. loadSerial_ settles which of them wins when
 * they overlap: a reply whose number is no longer current is dropped.
 */
#include "page/exercises/lifted_weights_row.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "model/json_read.h"
#include "page/exercises/lifted_weights_ranking.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "styles/app_icons.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace trevalo {

namespace lifts {

namespace {

// The value under a key when it is a text.
std::optional<QString> textAt(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return std::nullopt;
    const Json *value = jsonread::field(entry, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

QString unitLabel()
{
    // Two fallbacks in a row: a user without a unit system is looked up under an empty key, and a
    // key that has no label gives the kilogram text.
    return mapGlobalUnitWeight()
        .label(globalCurrentUser.userUnitSystem.value_or(QString()))
        .value_or(S::current().textWeightkg());
}

QString weightText(const Json &entry)
{
    // Number and unit are isolated as one piece, so they stay together inside the longer texts
    // built from them.
    return isolated(getWeightInUserUnitSystem(textAt(entry, "weight").value_or(QString()), 1) + u' ' + unitLabel());
}

QString repetitionsText(const Json &entry)
{
    // Numbers and texts both pass, so 5 and "5" are equally good here.
    const Json *value = entry.is_object() ? jsonread::field(entry, "repetitions") : nullptr;
    // A list or an object in its place shows nothing.
    return value && !value->is_structured() ? isolated(jsonread::textForm(*value)) : QString();
}

QString dateText(const Json &entry)
{
    return isolated(formatDate(textAt(entry, "date").value_or(QString())));
}

QString lastWeightText(const Json &entries)
{
    if (!entries.is_array() || entries.empty())
        return QString();
    // Nothing is sorted here: the first entry stands for the latest, which rests on the order in
    // which the list arrives.
    const Json &first = entries.front();
    return weightText(first) + QStringLiteral(" (x") + repetitionsText(first) + u')';
}

std::optional<qint64> entryId(const Json &entry)
{
    const auto text = textAt(entry, "id");
    if (!text)
        return std::nullopt;
    // The string_view below points into this array, so the bytes need a named variable that lives
    // until parsing is done.
    const QByteArray utf8 = text->toUtf8();
    const auto id = jsonread::parseWholeNumber(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    // The text "17" gives 17, while "0", "-3" and a JSON number 17 give none. Callers can thus
    // take any id they get as positive.
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

std::optional<double> typedWeightInKg(const QString &typed)
{
    QString normal = typed;
    // Makes "82,5" and "82.5" the same input.
    normal.replace(u',', u'.');
    // The second decimal matters for pounds. 100 lb rounded to 45.4 kg would come back as 100.1
    // lb, while 45.36 kg comes back as 100.0 lb.
    const QString kilograms = weightToKg(normal, 2);
    const QByteArray utf8 = kilograms.toUtf8();
    const auto value = jsonread::parseRealNumber(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!value || !std::isfinite(*value) || *value < 0)
        return std::nullopt;
    return value;
}

} // namespace lifts

namespace {

QToolButton *iconButton(const QString &icon, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(36, 36));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

LiftedWeightsRow::LiftedWeightsRow(int exerciseId, QWidget *parent) : QWidget(parent), exerciseId_(exerciseId)
{
    setObjectName(QStringLiteral("liftedWeightsRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);

    progress_ = new QWidget(this);
    auto *progressLayout = new QHBoxLayout(progress_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(new CircularProgress(progress_, 24), 0, Qt::AlignCenter);
    column->addWidget(progress_);

    content_ = new QWidget(this);
    auto *row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    logButton_ = iconButton(QStringLiteral("edit_note"), "liftedWeightsLog", content_);
    nameIconButton(logButton_, &S::textSavedLiftedWeight);
    connect(logButton_, &QToolButton::clicked, this, [this] { showLiftedWeightsDialog(); });
    row->addWidget(logButton_);
    // This host stays for the row's lifetime and keeps the stretched place between the buttons,
    // while rebuild() swaps the widget inside it.
    middleHost_ = new QWidget(content_);
    auto *middle = new QVBoxLayout(middleHost_);
    middle->setContentsMargins(8, 0, 8, 0);
    row->addWidget(middleHost_, 1);
    rankingButton_ = iconButton(QStringLiteral("leaderboard"), "liftedWeightsRanking", content_);
    nameIconButton(rankingButton_, &S::textLifterWeightRankingTitle);
    connect(rankingButton_, &QToolButton::clicked, this, [this] { showRankingDialog(); });
    row->addWidget(rankingButton_);
    column->addWidget(content_);

    // Must stay last: the task runs at once up to its first wait and calls rebuild(), which needs
    // progress_, content_ and middleHost_.
    startDetached(refreshLiftedWeight(), "Loading the lifted weights");
}

void LiftedWeightsRow::setExerciseId(int exerciseId)
{
    if (exerciseId == exerciseId_)
        return;
    // Set before the reload starts, because refreshLiftedWeight copies the id as its first step.
    exerciseId_ = exerciseId;
    startDetached(refreshLiftedWeight(), "Loading the lifted weights");
}

QCoro::Task<> LiftedWeightsRow::refreshLiftedWeight()
{
    QPointer<LiftedWeightsRow> self(this);
    const int exerciseId = exerciseId_;
    // Example: the constructor's load gets 1. If setExerciseId starts load 2 before the reply
    // comes, the first reply finds 2 in loadSerial_ and is dropped.
    const quint64 serial = ++loadSerial_;
    loading_ = true;
    // Emptied before the wait, so the former exercise's entries can be neither shown nor handed to
    // an entry sheet in the meantime.
    lastWeight_.clear();
    entries_ = Json::array();
    rebuild();

    Json list = Json::array();
    try {
        WordpressConnection client(backendBaseUrl());
        list = co_await client.getLiftedWeights(exerciseId);
    } catch (const std::exception &e) {
        qWarning("Loading the lifted weights failed: %s", e.what());
        list = Json::array();
    }
    // A newer load, a list from the sheet or another exercise took its place.
    if (!self || self->loadSerial_ != serial || self->exerciseId_ != exerciseId)
        co_return;
    self->entries_ = std::move(list);
    self->lastWeight_ = lifts::lastWeightText(self->entries_);
    // Has to precede rebuild(), which leaves the content hidden and returns early while this is
    // true.
    self->loading_ = false;
    self->rebuild();
}

void LiftedWeightsRow::applyEntries(int exerciseId, const Json &entries)
{
    if (exerciseId != exerciseId_)
        return;
    ++loadSerial_; // a load still running is older than this list
    entries_ = entries;
    lastWeight_ = lifts::lastWeightText(entries_);
    // The load overtaken here drops its reply without clearing the flag, so the spinner would stay
    // if this did not end it.
    loading_ = false;
    rebuild();
}

void LiftedWeightsRow::rebuild()
{
    progress_->setVisible(loading_);
    content_->setVisible(!loading_);
    if (loading_)
        return;
    // Deleted at once instead of later, so the old widget has left the layout before the new one
    // is added. On the first pass the pointer is null, which delete accepts.
    delete middle_;
    middle_ = new QWidget(middleHost_);
    middle_->setObjectName(QStringLiteral("liftedWeightsLast"));
    auto *texts = new QVBoxLayout(middle_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // Empty means that there are no entries: lastWeightText adds its brackets for any entry, so
    // even an unreadable one gives some text.
    if (lastWeight_.isEmpty()) {
        auto *empty = new QLabel(S::current().textEmptyLiftedWeight(), middle_);
        empty->setObjectName(QStringLiteral("liftedWeightsEmpty"));
        empty->setTextFormat(Qt::PlainText);
        QFont italic = empty->font();
        italic.setItalic(true);
        empty->setFont(italic);
        texts->addWidget(empty, 0, Qt::AlignCenter);
    } else {
        texts->addWidget(new SchemeText(S::current().textLastLiftedWeight(),
                                        {.pixelSize = 12, .alignment = Qt::AlignCenter,
                                         .color = [](const WidgetColors &c) { return colorWithOpacity(c.onSurface, 0.6); }},
                                        middle_));
        auto *weight = new SchemeText(lastWeight_, {.pixelSize = 16, .bold = true, .alignment = Qt::AlignCenter,
                                                    .color = [](const WidgetColors &c) { return c.onSurface; }},
                                      middle_);
        weight->setObjectName(QStringLiteral("liftedWeightsLastText"));
        texts->addWidget(weight);
    }
    middleHost_->layout()->addWidget(middle_);
}

LiftedWeightsSheet *LiftedWeightsRow::showLiftedWeightsDialog()
{
    // The sheet gets its own copy of the entries but shares the set of ids, so a deletion started
    // in one sheet is still known to the next.
    return openLiftedWeightsSheet(this, exerciseId_, entries_, deletingIds_);
}

LiftedWeightsRankingSheet *LiftedWeightsRow::showRankingDialog()
{
    return openRankingSheet(this, exerciseId_);
}

} // namespace trevalo
