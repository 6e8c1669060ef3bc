#pragma once

#include <QString>

#include <optional>

// The arithmetic of the fitness calculators, apart from their widgets.
// Lengths are centimetres and weights kilograms unless a name says otherwise.
namespace trevalo::fitness {

// Rounded to two decimals, as the results are shown.
double roundTwo(double value);

// ---- reading the fields ----

// A decimal number, "," read as "."; none for anything else.
std::optional<double> readDecimal(const QString &text);
// A whole number, blanks around it and a sign allowed; none for anything else.
std::optional<qint64> readWholeNumber(const QString &text);
// A height typed in the user's unit, in centimetres (two decimals); 0 when
// it is empty, unreadable or negative.
double heightTextToCm(const QString &text);
// A weight typed in the user's unit, in kilograms (two decimals); 0 when
// empty or unreadable.
double weightTextToKg(const QString &text);
// At most two decimals, and a whole number as "100.0".
QString shortestDecimal(double value);

// ---- body-mass index ----

enum class BmiBand {
    Invalid, // 0 or below
    SevereThinness,
    ModerateThinness,
    AcceptableThinness,
    Normal,
    Overweight,
    ObesityI,
    ObesityII,
    ObesityIII,
    Extreme,
};

struct Bmi {
    double value = 0; // two decimals; 0 when not finite
    BmiBand band = BmiBand::Invalid;
};

BmiBand bmiBand(double roundedBmi);
Bmi bodyMassIndex(double heightCm, double weightKg);

// ---- complexion (frame size) ----

enum class Complexion { Invalid, Thin, Normal, Strong };

// Invalid outside 100..260 cm of height or 5..30 cm of wrist.
Complexion complexion(bool male, double heightCm, double wristCm);

// ---- ideal weight ----

enum class Build { Thin, Normal, Strong };

struct IdealWeight {
    double weight = 0; // each two decimals
    double low = 0;    // -5 %
    double high = 0;   // +5 %
};

// None when the weight comes out below 20 kg.
std::optional<IdealWeight> idealWeight(bool male, Build build, double heightCm);

// ---- heart-rate zones ----

enum class PulseZone { Invalid, Rest, Moderate, Intense, Extreme };

// Invalid outside 30..250 beats a minute or 10..100 years.
PulseZone pulseZone(qint64 pulses, qint64 age);

// ---- one-repetition maximum ----

inline constexpr double kMaxLiftedWeight = 200;
inline constexpr qint64 kMaxRepetitions = 50;

bool liftedWeightValid(double weight);
// 1..50.
bool repetitionsValid(qint64 repetitions);
// Brzycki's estimate; none when the repetitions are not valid. From 37
// repetitions on the formula's divisor is below 0, and so is the estimate.
std::optional<double> oneRepMax(double weightKg, qint64 repetitions);

} // namespace trevalo::fitness
