/*
 * Works out an ideal weight from sex, build and height, and shows it with its range in the user's
 * unit. The radio buttons write isMale_ and build_ as they are toggled, so a calculation has only
 * the height left to read. The outcome stays in result_, from which showWeight builds the line
 * after a calculation and again on translation.
 */
#include "page/fittools/tools_pesoideal_section.h"

#include "controller/formatting.h"
#include "generated/l10n.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// The position in this array is also the index into builds_ and names and the grid column. The
// label texts and buildButton repeat the same order by hand, so a reordering has to touch them
// all.
constexpr fitness::Build kBuilds[] = {fitness::Build::Thin, fitness::Build::Normal, fitness::Build::Strong};

// Kilograms in the user's weight unit, as a whole number.
QString inUserUnit(double kilograms)
{
    // Two decimals go into the conversion, so 70.456 is passed on as 70.46 and the rounding to a
    // whole number happens in the user's unit.
    return getWeightInUserUnitSystem(QString::number(kilograms, 'f', 2), 0);
}

} // namespace

ToolsPesoidealSection::ToolsPesoidealSection(QWidget *parent)
    : CalculatorSection(&S::utilsIdealWeightLabel, &S::utilsIdealWeightDescription, parent)
{
    setObjectName(QStringLiteral("toolsPesoidealSection"));
    auto *choices = new QWidget(column());
    auto *grid = new QGridLayout(choices);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    auto radio = [choices](const char *name) {
        auto *button = new QRadioButton(choices);
        button->setObjectName(QLatin1String(name));
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    // All five radio buttons share one parent, and Qt makes such siblings exclusive with each
    // other by default. Without a separate group for sex and for build, picking a build would
    // uncheck the sex.
    auto *sexes = new QButtonGroup(this);
    male_ = radio("maleButton");
    female_ = radio("femaleButton");
    sexes->addButton(male_);
    sexes->addButton(female_);
    grid->addWidget(male_, 0, 0);
    grid->addWidget(female_, 0, 1);
    male_->setChecked(true);
    connect(male_, &QRadioButton::toggled, this, [this](bool checked) { isMale_ = checked; });

    auto *builds = new QButtonGroup(this);
    const char *names[] = {"thinButton", "normalButton", "strongButton"};
    for (int i = 0; i < 3; ++i) {
        builds_[i] = radio(names[i]);
        builds->addButton(builds_[i]);
        grid->addWidget(builds_[i], 1, i);
        const fitness::Build build = kBuilds[i];
        // A change of build toggles two buttons, the old one off and the new one on. Acting only
        // on the checked one makes the order of the two signals irrelevant.
        connect(builds_[i], &QRadioButton::toggled, this, [this, build](bool checked) {
            if (checked)
                build_ = build;
        });
    }
    // The slots are connected by now, so this also writes Thin to build_, which keeps button and
    // field in agreement.
    builds_[0]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        grid->setColumnStretch(i, 1);
    columnLayout()->addWidget(choices);
    onTranslate([this] {
        const S &s = S::current();
        male_->setText(s.dropdownUserSexMan());
        female_->setText(s.dropdownUserSexWoman());
        builds_[0]->setText(s.utilsComplexion1());
        builds_[1]->setText(s.utilsComplexion2());
        builds_[2]->setText(s.utilsComplexion3());
    });

    height_ = addField(&S::textfieldUserHeightLabel, CalculatorField::Unit::Height, "heightField");
    height_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addCalculateRow([this] { calcularPesoIdeal(); });
    onTranslate([this] { showWeight(); });
}

QRadioButton *ToolsPesoidealSection::buildButton(fitness::Build build) const
{
    return builds_[build == fitness::Build::Thin ? 0 : build == fitness::Build::Normal ? 1 : 2];
}

void ToolsPesoidealSection::calcularPesoIdeal()
{
    // The assignment fills the outer optional even when no weight could be worked out. That is how
    // showWeight tells a failed calculation, which gets the error text, from none at all, which
    // gets an empty result.
    result_ = fitness::idealWeight(isMale_, build_, fitness::heightTextToCm(height_->text()));
    showWeight();
}

void ToolsPesoidealSection::showWeight()
{
    if (!result_) {
        showResult({});
        return;
    }
    const std::optional<fitness::IdealWeight> &ideal = *result_;
    if (!ideal) {
        showResult(S::current().utilsErrorData());
        return;
    }
    // For a user on kilograms, a weight of 60 with bounds 57 and 63 reads "60 (±5%: 57 - 63)". The
    // three numbers are converted and rounded separately, so the shown bounds can differ slightly
    // from 5 % of the shown weight.
    const QString range = inUserUnit(ideal->low) + QStringLiteral(" - ") + inUserUnit(ideal->high);
    showResult(isolated(inUserUnit(ideal->weight)) + QStringLiteral(" (") + isolated(QStringLiteral("±5%")) +
               QStringLiteral(": ") + isolated(range) + u')');
}

} // namespace trevalo
