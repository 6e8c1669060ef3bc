/*
 * Turns untrusted request input (JSON members, form fields, query values) into checked texts and
 * numbers, and formats values for storage and search. Optional readers return nullopt for an
 * absent value, and the required variants build on them and refuse that case. Failed checks go to
 * badRequest, which must not return: the code after it dereferences optionals and converts values
 * as if the check had passed. The two validity tests return a bool instead.
 */
#include "fields.h"

#include <QRegularExpression>

namespace trevalo::server {

namespace {

QString keyName(const char *key) { return QString::fromUtf8(key); }

} // namespace

QString checkedText(const QString &value, const QString &what, int maxLength, bool multiline)
{
    // The length counts UTF-16 units, so an emoji outside the basic plane uses two of maxLength.
    if (value.size() > maxLength)
        badRequest(QStringLiteral("\"%1\" is longer than %2 characters").arg(what).arg(maxLength));
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool allowedBreak = multiline && (u == u'\n' || u == u'\r' || u == u'\t');
        if ((u < 0x20 && !allowedBreak) || u == 0x7f)
            badRequest(QStringLiteral("\"%1\" holds a control character").arg(what));
    }
    return value;
}

std::optional<QString> jsonText(const Json &object, const char *key, int maxLength, bool multiline)
{
    const auto found = object.find(key);
    // An explicit null counts as absent, so callers cannot tell the two apart. An empty string is
    // a present value.
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        badRequest(QStringLiteral("\"%1\" must be a text").arg(keyName(key)));
    return checkedText(QString::fromStdString(found->get<std::string>()), keyName(key), maxLength, multiline);
}

QString requiredJsonText(const Json &object, const char *key, int maxLength, bool multiline)
{
    const auto value = jsonText(object, key, maxLength, multiline);
    if (!value)
        badRequest(QStringLiteral("\"%1\" is missing").arg(keyName(key)));
    return *value;
}

std::optional<qint64> jsonInteger(const Json &object, const char *key, qint64 min, qint64 max)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_number_integer())
        badRequest(QStringLiteral("\"%1\" must be a whole number").arg(keyName(key)));
    // Must come before the signed read: 18446744073709551615 would turn into -1 there and could
    // pass a range that allows negatives.
    if (found->is_number_unsigned() && found->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        badRequest(QStringLiteral("\"%1\" is out of range").arg(keyName(key)));
    const qint64 value = found->get<qint64>();
    if (value < min || value > max)
        badRequest(QStringLiteral("\"%1\" must lie between %2 and %3").arg(keyName(key)).arg(min).arg(max));
    return value;
}

qint64 requiredJsonInteger(const Json &object, const char *key, qint64 min, qint64 max)
{
    const auto value = jsonInteger(object, key, min, max);
    if (!value)
        badRequest(QStringLiteral("\"%1\" is missing").arg(keyName(key)));
    return *value;
}

std::optional<QString> formValue(const std::vector<std::pair<QString, QString>> &fields, const QString &name)
{
    std::optional<QString> found;
    for (const auto &[key, value] : fields) {
        if (key != name)
            continue;
        // The loop runs on after a match so that a repeated field is refused rather than one of
        // its values being picked silently.
        if (found)
            badRequest(QStringLiteral("\"%1\" is given twice").arg(name));
        found = value;
    }
    return found;
}

QString requiredFormValue(const std::vector<std::pair<QString, QString>> &fields, const QString &name,
                          int maxLength)
{
    const auto value = formValue(fields, name);
    if (!value)
        badRequest(QStringLiteral("\"%1\" is missing").arg(name));
    return checkedText(*value, name, maxLength);
}

qint64 decimalId(const QString &text, const QString &what, qint64 min, qint64 max)
{
    // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the conversion cannot
    // overflow. A sign is refused, while leading zeros pass: "007" gives 7.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        badRequest(QStringLiteral("\"%1\" must be a whole number").arg(what));
    const qint64 value = text.toLongLong();
    if (value < min || value > max)
        badRequest(QStringLiteral("\"%1\" must lie between %2 and %3").arg(what).arg(min).arg(max));
    return value;
}

qint64 queryNumber(const Request &request, const QString &name, qint64 fallback, qint64 min, qint64 max)
{
    const auto value = request.queryValue(name);
    // The fallback is returned as it is, without the range check.
    return value ? decimalId(*value, name, min, max) : fallback;
}

QString timestamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString containsPattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first, or it would double those added for % and _. For example, 50%_a
    // becomes %50\%\_a%. The LIKE using this needs ESCAPE '\', since SQLite has no default escape
    // character.
    escaped.replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("\\%")).replace(u'_', QLatin1String("\\_"));
    return u'%' + escaped + u'%';
}

bool isValidUsername(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{4,20}$"));
    return pattern.match(name).hasMatch();
}

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._%+-]+@([A-Za-z0-9-]+\\.)+[A-Za-z0-9-]{2,}$"));
    return email.size() <= 100 && pattern.match(email).hasMatch();
}

} // namespace trevalo::server
