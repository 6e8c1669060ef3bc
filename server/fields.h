#pragma once

#include "http.h"

#include <QDateTime>
#include <QString>

#include <limits>
#include <optional>

namespace trevalo::server {

// Checked reading of request values; each refuses a wrong value with 400
// and a message naming the key.

// A JSON text; absent or null gives nullopt, a text longer than maxLength or
// holding control characters (other than line breaks and tabs when
// multiline) is refused.
std::optional<QString> jsonText(const Json &object, const char *key, int maxLength, bool multiline = false);
QString requiredJsonText(const Json &object, const char *key, int maxLength, bool multiline = false);
// A JSON integer (not a real, not a text) in [min, max].
std::optional<qint64> jsonInteger(const Json &object, const char *key, qint64 min, qint64 max);
qint64 requiredJsonInteger(const Json &object, const char *key, qint64 min, qint64 max);

// A form or query value.
QString checkedText(const QString &value, const QString &what, int maxLength, bool multiline = false);
std::optional<QString> formValue(const std::vector<std::pair<QString, QString>> &fields, const QString &name);
QString requiredFormValue(const std::vector<std::pair<QString, QString>> &fields, const QString &name,
                          int maxLength);

// A whole number written in decimal, in [min, max].
qint64 decimalId(const QString &text, const QString &what, qint64 min = 1,
                 qint64 max = std::numeric_limits<qint64>::max());
// A page number of a query (default when absent).
qint64 queryNumber(const Request &request, const QString &name, qint64 fallback, qint64 min, qint64 max);

// "yyyy-MM-ddTHH:mm:ss" in local time: the date form of every reply.
QString timestamp(const QDateTime &moment = QDateTime::currentDateTime());

// A LIKE pattern that finds the text anywhere, with %, _ and \ taken
// literally (use with ESCAPE '\').
QString containsPattern(const QString &text);

// User names as registration accepts them: 4 to 20 letters, digits or "_".
bool isValidUsername(const QString &name);
bool isValidEmail(const QString &email);

} // namespace trevalo::server
