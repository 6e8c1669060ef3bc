/*
 * Works out what a run consists of: its lengths, entries, sets, counters and estimated time. An
 * entry's exercise is looked up in the catalogue and its type gives an EntryKind, which decides
 * how repetition texts are counted and which lengths a set uses. The functions keep no run state
 * of their own; the form uses the text helpers, and the page passes the run list to its engine.
 */
#include "page/crono/crono_plan.h"

#include "controller/nutrition.h"
#include "generated/l10n.h"

#include <QRegularExpression>

#include <algorithm>

namespace trevalo {

CronoLengths CronoLengths::fromStored(const std::optional<QStringList> &stored)
{
    const CronoConfig config = cronoConfigFrom(stored);
    CronoLengths lengths;
    // The cap is the largest number the four-digit fields accept: 12000 becomes 9999. It is
    // applied in 64 bits, before the value is narrowed to int.
    for (int i = 0; i < 7; ++i)
        *lengths.field(i) = int(std::min<qint64>(config[std::size_t(i)], 9999));
    return lengths;
}

QStringList CronoLengths::toTexts() const
{
    QStringList texts;
    // Must list the lengths in the same order as field(), since texts and fields are matched by
    // index.
    for (int value : {warmUp, stretching, preparation, execution, rest, cardioLow, cardioHigh})
        texts << QString::number(value);
    return texts;
}

int *CronoLengths::field(int index)
{
    int *fields[] = {&warmUp, &stretching, &preparation, &execution, &rest, &cardioLow, &cardioHigh};
    // An index out of range goes to the nearest end: -1 gives warmUp, 9 gives cardioHigh. The
    // pointer is into this object and ends with it.
    return fields[std::clamp(index, 0, 6)];
}

EntryKind entryKind(const std::optional<QString> &typeExercise)
{
    const QString type = typeExercise.value_or(QString());
    if (type == QLatin1String("Cardio"))
        return EntryKind::Cardio;
    if (type == QLatin1String("Estiramiento"))
        return EntryKind::Stretching;
    // The comparison is exact, so a missing type, an unknown one or "cardio" in small letters runs
    // as strength.
    return EntryKind::Strength;
}

Exercise exerciseOf(const TrainingExercise &entry)
{
    return getExerciseById(entry.trainingExerciseId.value_or(0));
}

// Cardio text is a plain count: "3" gives 3, "-2" gives 0 and unreadable text 1. Other text has
// one part per set: "12-10-8" gives 3, and an empty text still gives 1.
int getCantidadSeries(const QString &reps, EntryKind kind)
{
    if (kind == EntryKind::Cardio) {
        bool whole = false;
        const int count = reps.trimmed().toInt(&whole);
        return whole ? std::max(count, 0) : 1;
    }
    return int(reps.split(u'-').size());
}

int setsOfEntry(const TrainingExercise &entry)
{
    return getCantidadSeries(entry.trainingExerciseReps.value_or(QString()), entryKind(exerciseOf(entry).typeExercise));
}

std::vector<TrainingExercise> buildRunList(const TrainingDay &day, const CronoLengths &lengths)
{
    std::vector<TrainingExercise> list;
    if (lengths.warmUp > 0)
        list.emplace_back(warmUpExerciseId, QStringLiteral("1"));
    list.insert(list.end(), day.trainingDayExercises.begin(), day.trainingDayExercises.end());
    if (lengths.stretching > 0)
        list.emplace_back(stretchingExerciseId, QStringLiteral("1"));
    return list;
}

SetCounters countersFor(const Exercise &exercise, const CronoLengths &lengths)
{
    switch (entryKind(exercise.typeExercise)) {
    case EntryKind::Stretching:
        // The warm-up has the same kind as the stretching and is told apart by its id alone. Its
        // time goes into the second counter, with the first and third at 0.
        return {0, exercise.postId.value_or(0) == warmUpExerciseId ? lengths.warmUp : lengths.stretching, 0};
    case EntryKind::Cardio:
        return {lengths.cardioLow, lengths.cardioHigh, 0};
    case EntryKind::Strength:
        break;
    }
    return {lengths.preparation, lengths.execution, lengths.rest};
}

// With the default lengths and one strength entry "12-10-8", the ends give 600 and three sets of
// 10 + 60 + 90 give 480, in all 1080 seconds. The rest after the last set is counted too.
qint64 calcularDuracionTotal(const std::vector<TrainingExercise> &dayEntries, const CronoLengths &lengths)
{
    qint64 total = qint64(lengths.warmUp) + lengths.stretching;
    for (const TrainingExercise &entry : dayEntries) {
        const bool cardio = entryKind(exerciseOf(entry).typeExercise) == EntryKind::Cardio;
        const qint64 setLength = cardio ? qint64(lengths.cardioLow) + lengths.cardioHigh
                                        : qint64(lengths.preparation) + lengths.execution + lengths.rest;
        total += qint64(setsOfEntry(entry)) * setLength;
    }
    return total;
}

QString formatoHora(qint64 seconds)
{
    // Two is the least width, not a limit: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + u':' + two((seconds % 3600) / 60) + u':' + two(seconds % 60);
}

// Sets count from 0: in "12-X-8" set 0 gives "x12", set 1 the to-failure label, and set 3 an empty
// text.
QString repetitionsOfSet(const QString &reps, int set)
{
    const QStringList parts = reps.split(u'-');
    if (set < 0 || set >= parts.size())
        return {};
    const QString part = parts.at(set);
    const QString upper = part.toUpper();
    if (upper == QLatin1String("X") || upper == QStringLiteral("∞"))
        return S::current().zudaziruSerieFail();
    return QStringLiteral("x") + part;
}

QString filterLengthText(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,4}$"));
    return digits.match(text).hasMatch() ? text : QString();
}

int lengthOfText(const QString &text)
{
    bool whole = false;
    const int value = text.toInt(&whole);
    // An empty text fails to convert and so gives 0; "0450" gives 450.
    return whole ? value : 0;
}

} // namespace trevalo
