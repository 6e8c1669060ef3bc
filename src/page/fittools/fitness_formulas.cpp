/*
 * Reads the typed numbers of the fitness calculators and works out their results, with no state of
 * its own. The readers turn text into centimetres, kilograms or plain numbers, and the formulas
 * take those. Input that cannot be used comes back as an empty optional, a 0 or an Invalid value,
 * so callers test the result instead of catching errors.
 */
#include "page/fittools/fitness_formulas.h"

#include "controller/formatting.h"
#include "model/json_read.h"

#include <cmath>

namespace trevalo::fitness {

namespace {

std::optional<double> readNumberText(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    return jsonread::parseRealNumber(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// One height bracket: from this height on (up to the next bracket), a wrist
// below thinBelow is Thin and one above strongAbove is Strong.
struct Bracket {
    double from;
    double thinBelow;
    double strongAbove;
};

// In rising order; the last bracket of each sex holds every wrist Normal.
constexpr Bracket kMale[] = {{100, 14.5, 16.5}, {160, 16, 17}, {170, 16.5, 17.5}, {180, 17.5, 19}, {195, 0, 1e9}};
constexpr Bracket kFemale[] = {{100, 13, 14.5}, {150, 14, 15}, {160, 14.5, 16}, {170, 16, 17.5}, {185, 0, 1e9}};

// Divisor of Brzycki's formula.
double brzyckiDivisor(qint64 repetitions)
{
    // 1 repetition gives 1, so the estimate is the weight itself; 36 give 0.027 and 37 give
    // -0.0008, so no whole number hits 0.
    return 1.0278 - 0.0278 * double(repetitions);
}

} // namespace

double roundTwo(double value)
{
    return std::round(value * 100) / 100;
}

std::optional<double> readDecimal(const QString &text)
{
    QString normal = text;
    normal.replace(u',', u'.');
    return readNumberText(normal);
}

std::optional<qint64> readWholeNumber(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    return jsonread::parseWholeNumber(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

double heightTextToCm(const QString &text)
{
    // A negative length is no height: it would square into a valid one.
    const double cm = readNumberText(heightToCm(text, 2)).value_or(0);
    return cm < 0 ? 0 : cm;
}

double weightTextToKg(const QString &text)
{
    return readNumberText(weightToKg(text, 2)).value_or(0);
}

QString shortestDecimal(double value)
{
    // Two fixed decimals put a point in the text, which stops the trimming before the zeros of the
    // whole part: 100 goes from "100.00" to "100." and then "100.0".
    QString text = QString::number(roundTwo(value), 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text += u'0';
    return text;
}

BmiBand bmiBand(double bmi)
{
    if (bmi <= 0)
        return BmiBand::Invalid;
    const std::pair<double, BmiBand> below[] = {
        {16, BmiBand::SevereThinness}, {17, BmiBand::ModerateThinness}, {18.5, BmiBand::AcceptableThinness},
        {25, BmiBand::Normal},         {30, BmiBand::Overweight},       {35, BmiBand::ObesityI},
        {40, BmiBand::ObesityII},      {50, BmiBand::ObesityIII},
    };
    // The limits rise and each belongs to the band above it, so the first one greater than the
    // value decides: 18.49 is AcceptableThinness, 18.5 Normal.
    for (const auto &[limit, band] : below) {
        if (bmi < limit)
            return band;
    }
    return BmiBand::Extreme;
}

Bmi bodyMassIndex(double heightCm, double weightKg)
{
    const double metres = heightCm / 100;
    double bmi = weightKg / (metres * metres);
    // A height of 0 divides by 0 and gives infinity or NaN; the 0 put in its place falls in the
    // Invalid band.
    if (!std::isfinite(bmi))
        bmi = 0;
    // Rounded before the band is chosen, so that number and band agree: 24.996 becomes 25 and
    // counts as Overweight.
    bmi = roundTwo(bmi);
    return {bmi, bmiBand(bmi)};
}

Complexion complexion(bool male, double heightCm, double wristCm)
{
    if (heightCm < 100 || heightCm > 260 || wristCm < 5 || wristCm > 30)
        return Complexion::Invalid;
    // Both tables start at 100, the lowest height let through above, so a bracket is found. The
    // last match wins: a man of 165 cm gets the row from 160, where a wrist of 15.9 is Thin and 16
    // to 17 Normal.
    const Bracket *bracket = nullptr;
    for (const Bracket &b : male ? kMale : kFemale) {
        if (heightCm >= b.from)
            bracket = &b;
    }
    if (wristCm < bracket->thinBelow)
        return Complexion::Thin;
    if (wristCm > bracket->strongAbove)
        return Complexion::Strong;
    return Complexion::Normal;
}

std::optional<IdealWeight> idealWeight(bool male, Build build, double heightCm)
{
    // Hamwi: a base weight at five feet and a step per inch above it.
    const double inches = (heightCm - 152.4) / 2.54;
    // A man of 177.8 cm is 10 inches above the base, so 48.08 + 27.2 gives 75.28 for a normal
    // build, with a range of 71.52 to 79.04.
    double weight = male ? 48.08 + 2.72 * inches : 45.35 + 2.267 * inches;
    if (build == Build::Thin)
        weight *= 0.9;
    else if (build == Build::Strong)
        weight *= 1.1;
    weight = roundTwo(weight);
    if (weight < 20)
        return std::nullopt;
    return IdealWeight{weight, roundTwo(0.95 * weight), roundTwo(1.05 * weight)};
}

PulseZone pulseZone(qint64 pulses, qint64 age)
{
    if (pulses < 30 || pulses > 250 || age < 10 || age > 100)
        return PulseZone::Invalid;
    // At 40 years this is 180: 89 pulses are Rest, 90 to 126 Moderate, and the 1 added below makes
    // Intense start at 127.
    const double max = double(220 - age);
    const double p = double(pulses);
    if (p < 0.5 * max)
        return PulseZone::Rest;
    if (p < 0.7 * max + 1)
        return PulseZone::Moderate;
    if (p < 0.9 * max)
        return PulseZone::Intense;
    return PulseZone::Extreme;
}

bool liftedWeightValid(double weight)
{
    return weight >= 0 && weight <= kMaxLiftedWeight;
}

bool repetitionsValid(qint64 repetitions)
{
    return repetitions >= 1 && repetitions <= kMaxRepetitions;
}

std::optional<double> oneRepMax(double weightKg, qint64 repetitions)
{
    if (!repetitionsValid(repetitions))
        return std::nullopt;
    return weightKg / brzyckiDivisor(repetitions);
}

} // namespace trevalo::fitness
