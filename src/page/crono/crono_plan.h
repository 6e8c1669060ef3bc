#pragma once

#include "model/exercise.h"
#include "model/training.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace trevalo {

// Catalogue exercises that stand for the warm-up and the stretching at the
// ends of a run.
inline constexpr qint64 warmUpExerciseId = 8757;
inline constexpr qint64 stretchingExerciseId = 8759;

// The stopwatch's seven lengths in seconds, in the stored order.
struct CronoLengths {
    int warmUp = 300;
    int stretching = 300;
    int preparation = 10;
    int execution = 60;
    int rest = 90;
    int cardioLow = 180;
    int cardioHigh = 60;

    // From the stored "crono" texts; the defaults when absent or empty.
    static CronoLengths fromStored(const std::optional<QStringList> &stored);
    // The seven lengths as decimal texts, in the stored order.
    QStringList toTexts() const;
    int *field(int index);

    bool operator==(const CronoLengths &) const = default;
};

// How an entry runs, from its exercise's type.
enum class EntryKind { Strength, Cardio, Stretching };
EntryKind entryKind(const std::optional<QString> &typeExercise);

// The three counters a set is loaded with.
struct SetCounters {
    int first = 0;
    int second = 0;
    int third = 0;
    bool operator==(const SetCounters &) const = default;
};

// The catalogue exercise of an entry (the empty one for a missing id), copied.
Exercise exerciseOf(const TrainingExercise &entry);

// The number of sets of a repetition text for an entry of that kind.
int getCantidadSeries(const QString &reps, EntryKind kind);
// The entry's own number of sets.
int setsOfEntry(const TrainingExercise &entry);

// The entries a run steps through: the warm-up, the day's own entries and
// the stretching (the ends only when their lengths are above 0).
std::vector<TrainingExercise> buildRunList(const TrainingDay &day, const CronoLengths &lengths);

// The counters of a set of that exercise.
SetCounters countersFor(const Exercise &exercise, const CronoLengths &lengths);

// The estimated length of a run of the day's own entries, in seconds.
qint64 calcularDuracionTotal(const std::vector<TrainingExercise> &dayEntries, const CronoLengths &lengths);

// Seconds as "hh:mm:ss" (hours may have more digits).
QString formatoHora(qint64 seconds);

// The dial's repetition text of one set: "x12", or the to-failure label;
// empty when the text has no such set.
QString repetitionsOfSet(const QString &reps, int set);

// A length field's text after an edit: 0 to 4 digits stay, anything else
// becomes empty.
QString filterLengthText(const QString &text);
// A length field's value: its number, 0 when empty.
int lengthOfText(const QString &text);

} // namespace trevalo
