#pragma once

#include "model/post.h"

#include <QLocale>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace trevalo {

// A date text that cannot be read with the expected pattern.
class DateFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The locale that formats dates, times and numbers in an interface language
// (a code such as "de" or "pt_BR"). Arabic writes numbers with the digits 0
// to 9, as its message texts do; the rest of its data (names of months and
// days, direction) is Arabic's own.
QLocale localeForLanguage(const QString &code);
// The locale of the interface language in use.
QLocale interfaceLocale();

// A value (a number with its unit, a time, a date, a repetition scheme, a
// name) set apart from the text around it for display, so that it keeps its
// own order inside right-to-left text: wrapped in FIRST STRONG ISOLATE and
// POP DIRECTIONAL ISOLATE. "" stays "". Never for stored or sent text.
QString isolated(const QString &value);

// A date ("dd-MM-yyyy", else ISO 8601) in the signed-in user's date pattern,
// with " HH:mm" when showTime; text that reads as neither comes back unchanged.
QString formatDate(const QString &date, bool showTime = false);
// "dd-MM-yyyy" to "yyyy-MM-dd" and back; throw DateFormatError when unreadable.
QString formatDateToDB(const QString &date);
QString formatDateFromDB(const QString &date);
// Whole years, or "¿?" when unknown or below 1.
QString formatAgeFromBirthday(const QString &birthday, const std::optional<QString> &inputFormat = std::nullopt);

// Conversions between the stored metric values and the user's unit system;
// "," is read as "."; "" for text that is no number.
QString getWeightInUserUnitSystem(const QString &kilograms, int decimals);
QString weightToKg(const QString &weight, int decimals);
QString getHeightInUserUnitSystem(const QString &centimetres, int decimals);
QString heightToCm(const QString &height, int decimals);

// Accented Latin letters (U+00C0..U+00FF) replaced by their plain forms.
QString removeDiacritics(const QString &text);
// The lower-case, accent-free form that catalogue searches compare.
QString searchKey(QStringView text);
// Whether the text's search key contains the given key (made by searchKey).
bool matchesSearch(QStringView text, QStringView key);

// The one-line summary of a post on cards and in the PDF header.
QString getPostSpecificInfo(const Post &post);

QString loadMaterialImage(const QString &equipment);
QString loadTypeExerciseImage(const QString &value);

// The labels of the signed-in user's empty profile fields joined by ", ",
// or "" for a complete profile.
QString getMissingFields();

// Sets globalAppVersion to the running application's version.
QCoro::Task<void> loadAppVersion();

// Back to signed out: token and user cleared, stored token removal started.
void logoutUser();

} // namespace trevalo
