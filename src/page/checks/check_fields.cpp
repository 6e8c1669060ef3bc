/*
 * Number fields for weight and lengths that show metric values in the user's units and hand them
 * back in metric for saving. CheckValue remembers what was stored, what was shown and in which
 * unit system, and toStored() needs that memory, so load() has to run before storedValue() can
 * recognise untouched text.
 */
#include "page/checks/check_fields.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/language_follower.h"

#include <QMouseEvent>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace trevalo {

namespace {

QString userUnitSystem()
{
    return globalCurrentUser.userUnitSystem.value_or(QString());
}

std::optional<double> readNumber(QString text)
{
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString filterMeasureInput(const QString &text)
{
    // Each part of the pattern is optional, so it matches any text: "82.55" is cut to "82.5" and
    // "-5" to "".
    static const QRegularExpression leading(QStringLiteral("^[0-9]{0,5}([.,][0-9]?)?"));
    return leading.match(text).captured(0);
}

bool isNumberText(const QString &text)
{
    return readNumber(text).has_value();
}

QString CheckValue::show(const QString &stored)
{
    stored_ = stored;
    unitSystem_ = userUnitSystem();
    shown_ = quantity_ == CheckQuantity::Weight ? getWeightInUserUnitSystem(stored, 1)
                                                : getHeightInUserUnitSystem(stored, 1);
    return shown_;
}

QString CheckValue::toStored(const QString &text) const
{
    // The unit system must match too, since the same digits mean another quantity once it changes.
    // An untouched "80" returns as "80.0" without passing through pounds.
    if (text == shown_ && userUnitSystem() == unitSystem_) {
        const std::optional<double> stored = readNumber(stored_);
        return stored ? QString::number(*stored, 'f', 1) : QString();
    }
    return quantity_ == CheckQuantity::Weight ? weightToKg(text, 1) : heightToCm(text, 1);
}

QString CheckValue::unitLabel() const
{
    const LabelMap units = quantity_ == CheckQuantity::Weight ? mapGlobalUnitWeight() : mapGlobalUnitHeight();
    return units.labelOr(userUnitSystem(), QString());
}

CheckNumberField::CheckNumberField(CheckQuantity quantity, std::function<QString()> label, QWidget *parent)
    : OutlinedLineEdit(parent), value_(quantity)
{
    followLanguage(this, [this, label = std::move(label)] {
        setLabel(label());
        setSuffix(value_.unitLabel());
    });
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    InputLimit::install(this, -1)->filter(filterMeasureInput);
}

void CheckNumberField::load(const QString &stored)
{
    setText(value_.show(stored));
    setSuffix(value_.unitLabel());
}

void CheckNumberField::mousePressEvent(QMouseEvent *event)
{
    OutlinedLineEdit::mousePressEvent(event);
    if (isEnabled())
        Q_EMIT tapped();
}

} // namespace trevalo
