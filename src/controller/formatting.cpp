/*
 * Turns stored values into the text the user sees and back: dates, ages, weights, heights, search
 * keys, summaries and picture paths; it also signs the user out. Many results depend on shared
 * state, namely the date pattern and unit system in globalCurrentUser and the current language.
 * Dates have two readers, readIso for ISO text and readLenient for numeric patterns, while weights
 * and heights all pass through convert. Searching and accent removal share fold, so a search key
 * has to be made by searchKey before matchesSearch can find it.
 */
#include "controller/formatting.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/json_read.h"
#include "model/training.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <map>

namespace trevalo {

namespace {

// The user's own date pattern, with the time added on request: "dd/MM/yyyy" becomes "dd/MM/yyyy
// HH:mm". Without a chosen format the date part is empty.
QString userPattern(bool showTime)
{
    QString pattern = globalCurrentUser.userDateFormat.value_or(QString());
    if (showTime)
        pattern += QStringLiteral(" HH:mm");
    return pattern;
}

// ISO 8601 date or date-time; a blank may stand for the "T".
std::optional<QDateTime> readIso(const QString &text)
{
    QString normal = text.trimmed();
    // The length is tested first so that index 10 exists. "2024-05-03 18:30" becomes
    // "2024-05-03T18:30".
    if (normal.size() > 10 && normal[10] == u' ')
        normal[10] = u'T';
    // Ten characters can only be a date, which is taken at midnight. Nothing rolls over here:
    // "2024-02-30" is refused.
    if (normal.size() == 10) {
        const QDate date = QDate::fromString(normal, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        return std::nullopt;
    }
    const QDateTime dateTime = QDateTime::fromString(normal, Qt::ISODateWithMs);
    if (dateTime.isValid())
        return dateTime;
    return std::nullopt;
}

struct Field {
    QChar letter; // 'd', 'M' or 'y'
    int width;
};

// Reads a numeric date leniently with a pattern such as "dd-MM-yyyy": each
// field takes the digits that stand there, literals must match (blanks and
// case are forgiven), and text after the last field is ignored. Out-of-range
// days and months roll over as calendar arithmetic does.
std::optional<QDate> readLenient(const QString &text, const QString &pattern)
{
    // A field the pattern does not name keeps its starting value, so "yyyy" alone gives 1 January
    // of that year.
    int day = 1, month = 1, year = 1970;
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && text[at].isSpace())
            ++at;
    };
    // p walks the pattern and at walks the text. Each branch advances p itself, by a whole run of
    // letters or by one literal.
    for (qsizetype p = 0; p < pattern.size();) {
        const QChar c = pattern[p];
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype width = 0;
            while (p + width < pattern.size() && pattern[p + width] == c)
                ++width;
            p += width;
            skipBlanks();
            const qsizetype start = at;
            // The digits are taken to the end of their run, whatever the field's width, so
            // "3-5-2024" fits "dd-MM-yyyy". For the same reason fields need a separator between
            // them: with "ddMMyyyy" the day would swallow all the digits and the month would find
            // none.
            while (at < text.size() && text[at].isDigit())
                ++at;
            if (at == start)
                return std::nullopt;
            bool ok = false;
            const int value = text.mid(start, at - start).toInt(&ok);
            // Reached when the run of digits is too large for an int.
            if (!ok)
                return std::nullopt;
            // Only a year of at most two digits under a pattern of at most two letters is moved to
            // this century: "24" is 2024 under "yy" but stays the year 24 under "yyyy".
            if (c == u'd')
                day = value;
            else if (c == u'M')
                month = value;
            else
                year = (width <= 2 && at - start <= 2) ? 2000 + value : value;
        } else {
            ++p;
            if (c.isSpace()) {
                skipBlanks();
                continue;
            }
            skipBlanks();
            if (at >= text.size() || text[at].toLower() != c.toLower())
                return std::nullopt;
            ++at;
        }
    }
    // Starting from 1 January lets excess days and months carry over: "31-02-2024" goes to 1
    // February, then 30 days on to 2 March 2024. Month 13 becomes January of the next year.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Reads a number written with a comma or a point, converts it when the user's system is "Imperial"
// and rounds it to the given decimals. With any other system, or none, the value is only rounded.
// Text that is no number gives an empty string.
QString convert(const QString &text, int decimals, double imperialFactor, bool divide)
{
    QString normal = text;
    normal.replace(u',', u'.');
    const QByteArray utf8 = normal.trimmed().toUtf8();
    const auto value = jsonread::parseRealNumber(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!value)
        return QString("");
    double result = *value;
    if (globalCurrentUser.userUnitSystem.value_or(QString()) == QLatin1String("Imperial"))
        result = divide ? result / imperialFactor : result * imperialFactor;
    return QString::number(result, 'f', decimals);
}

} // namespace

QLocale localeForLanguage(const QString &code)
{
    // The digits are tested, not the code, so an Arabic locale that already writes 0-9 keeps its
    // own region.
    const QLocale locale(code);
    // The Emirates' Arabic: the same names as Arabic's, with the digits 0-9,
    // "." for decimals and "," between groups.
    if (locale.language() == QLocale::Arabic && locale.zeroDigit() != QStringLiteral("0"))
        return QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates);
    return locale;
}

QString isolated(const QString &value)
{
    // An empty value stays empty, without invisible marks that would make it look filled.
    if (value.isEmpty())
        return value;
    // U+2068 and U+2069 isolate the value's writing direction, so a Latin name or a number inside
    // Arabic text does not reorder what stands around it.
    return QChar(0x2068) + value + QChar(0x2069);
}

QLocale interfaceLocale()
{
    return localeForLanguage(intl::defaultLocaleName());
}

// Tries dd-MM-yyyy first, then ISO, and returns the input unchanged when neither fits.
// "03-05-2024" is therefore 3 May.
QString formatDate(const QString &date, bool showTime)
{
    const QString pattern = userPattern(showTime);
    const QLocale locale = interfaceLocale();
    static const QRegularExpression strictForm(QStringLiteral("^\\d{2}-\\d{2}-\\d{4}$"));
    if (strictForm.match(date).hasMatch()) {
        const QDate strict = QDate::fromString(date, QStringLiteral("dd-MM-yyyy"));
        // The form alone is not enough: "31-02-2024" matches it but is no calendar date, fails
        // readIso as well and comes back as it was.
        if (strict.isValid())
            return locale.toString(QDateTime(strict, QTime(0, 0)), pattern);
    }
    if (const auto iso = readIso(date))
        return locale.toString(*iso, pattern);
    return date;
}

// Turns "3-5-2024" into "2024-05-03". Since readLenient rolls over, "31-02-2024" becomes
// "2024-03-02" and does not throw; only text that does not follow the pattern does.
QString formatDateToDB(const QString &date)
{
    const auto read = readLenient(date, QStringLiteral("dd-MM-yyyy"));
    if (!read)
        throw DateFormatError("not a dd-MM-yyyy date: " + date.toStdString());
    return read->toString(QStringLiteral("yyyy-MM-dd"));
}

// Text after the day is ignored, so "2024-05-03 10:00:00" gives "03-05-2024".
QString formatDateFromDB(const QString &date)
{
    const auto read = readLenient(date, QStringLiteral("yyyy-MM-dd"));
    if (!read)
        throw DateFormatError("not a yyyy-MM-dd date: " + date.toStdString());
    return read->toString(QStringLiteral("dd-MM-yyyy"));
}

QString formatAgeFromBirthday(const QString &birthday, const std::optional<QString> &inputFormat)
{
    const QString unknown = QString::fromUtf8("¿?");
    if (birthday.isEmpty())
        return unknown;
    // Starts out invalid and stays so when neither reader succeeds, which the test below turns
    // into the unknown sign.
    QDate born;
    // A given format is the only one tried; ISO is read just when none is given.
    if (inputFormat) {
        if (const auto read = readLenient(birthday, *inputFormat))
            born = *read;
    } else if (const auto iso = readIso(birthday)) {
        born = iso->date();
    }
    if (!born.isValid())
        return unknown;
    const QDate today = QDate::currentDate();
    int age = today.year() - born.year();
    // The birthday has not come yet this year. Someone born on 20 June 1990 is 33 on 19 June 2024,
    // not 34.
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --age;
    // Ages below 1, including birth dates in the future, are shown as unknown.
    return age < 1 ? unknown : QString::number(age);
}

// In the imperial system "80" with one decimal gives 80 * 2.20462, shown as "176.4".
QString getWeightInUserUnitSystem(const QString &kilograms, int decimals)
{
    return convert(kilograms, decimals, 2.20462, false);
}

// Multiplies as well, with the reverse factor: "176.4" pounds with one decimal come back as
// "80.0".
QString weightToKg(const QString &weight, int decimals)
{
    return convert(weight, decimals, 0.453592, false);
}

// The one conversion that divides: "180" centimetres are 180 / 2.54 inches, "70.9" with one
// decimal.
QString getHeightInUserUnitSystem(const QString &centimetres, int decimals)
{
    return convert(centimetres, decimals, 2.54, true);
}

QString heightToCm(const QString &height, int decimals)
{
    return convert(height, decimals, 2.54, false);
}

namespace {

// Plain forms of U+00C0..U+00FF; an empty entry keeps the character.
const char *const kPlain[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I", // C0-CF
    "",  "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "",  "",  // D0-DF
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", // E0-EF
    "",  "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "",  "y", // F0-FF
};

// Looks a character up by its distance from U+00C0: "é" is U+00E9, entry 41, which is "e". Null
// tells the caller to keep the character as it is.
const char *plainForm(char16_t code)
{
    if (code < 0xC0 || code > 0xFF)
        return nullptr;
    const char *plain = kPlain[code - 0xC0];
    return plain[0] == '\0' ? nullptr : plain;
}

// Appends the text without accents (and in lower case when asked) to out.
template <typename Out>
void fold(QStringView text, bool lower, Out &out)
{
    for (const QChar c : text) {
        if (const char *plain = plainForm(c.unicode())) {
            // A plain form can be two letters, as with "Æ", so the output may be longer than the
            // text.
            for (; *plain; ++plain)
                out.push_back(char16_t(lower ? QChar::toLower(char16_t(*plain)) : char16_t(*plain)));
        } else {
            out.push_back(lower ? QChar::toLower(c.unicode()) : c.unicode());
        }
    }
}

} // namespace

QString removeDiacritics(const QString &text)
{
    // A text with nothing to replace is returned as it is, without building a copy.
    bool any = false;
    for (const QChar c : text)
        any = any || plainForm(c.unicode());
    if (!any)
        return text;
    std::u16string out;
    // The few extra places serve letters that become two; with more of them the string simply
    // grows.
    out.reserve(std::size_t(text.size()) + 4);
    fold(text, false, out);
    return QString::fromStdU16String(out);
}

// Makes the form that searches compare, without case or accents: "Tríceps" becomes "triceps".
QString searchKey(QStringView text)
{
    std::u16string out;
    out.reserve(std::size_t(text.size()) + 4);
    fold(text, true, out);
    return QString::fromStdU16String(out);
}

// The key must come from searchKey. The text is folded here but the key is not, so a raw "Bíceps"
// would never be found in "biceps". An empty key matches every text.
bool matchesSearch(QStringView text, QStringView key)
{
    // One buffer reused for every title: a search over a whole catalogue
    // allocates nothing per entry.
    thread_local std::u16string folded;
    // Clearing keeps the buffer's capacity for the next title. Being thread_local, it is not
    // shared between threads.
    folded.clear();
    fold(text, true, folded);
    return QStringView(folded).contains(key);
}

// Writes the one-line summary of a post: the type and number of days or meals, or the weight and
// number of photos. The casts rely on kind() matching the object's real class.
QString getPostSpecificInfo(const Post &post)
{
    const S &s = S::current();
    switch (post.kind()) {
    case PostKind::Training: {
        const auto &training = static_cast<const Training &>(post);
        const QString type = training.trainingType ? mapGlobalTrainingType().labelOr(*training.trainingType, {}) : QString();
        return isolated(type) + QStringLiteral(" (") + isolated(QString::number(training.trainingDays().size())) +
               u' ' + s.trainingDaysCountLabel() + u')';
    }
    case PostKind::Diet: {
        const auto &diet = static_cast<const Diet &>(post);
        const QString type = diet.dietType ? mapGlobalDietype().labelOr(*diet.dietType, {}) : QString();
        return isolated(type) + QStringLiteral(" (") + isolated(QString::number(diet.dietMeals().size())) + u' ' +
               s.dietMealsCountLabel() + u')';
    }
    case PostKind::Check: {
        const auto &check = static_cast<const Check &>(post);
        // Check weights are stored in kilograms and converted here, so the unit label has to come
        // from the same user setting.
        const auto &units = globalCurrentUser.userUnitSystem;
        const QString unit = units ? mapGlobalUnitWeight().labelOr(*units, {}) : QString();
        return s.textfieldUserWeightLabel() + QStringLiteral(": ") +
               isolated(getWeightInUserUnitSystem(check.checkWeight.value_or(QString()), 1) + u' ' + unit) +
               QStringLiteral(" (") + isolated(QString::number(check.checkPhotos().size())) + u' ' +
               s.checkCardIncludePhotos() + u')';
    }
    // Exercises have no summary, so they fall through to the load error message.
    case PostKind::Exercise:
        break;
    }
    return s.messageLoadDataError();
}

QString loadMaterialImage(const QString &equipment)
{
    static const std::map<QString, QString> images{
        {"Ninguno", "assets/materials/ninguno.svg"},
        {"Banco Plano", "assets/materials/bancoplano.svg"},
        {"Banco Inclinable", "assets/materials/bancoinclinable.svg"},
        {"Banco Scott", "assets/materials/bancoscott.svg"},
        {"Fitball", "assets/materials/fitball.svg"},
        {"Mancuernas", "assets/materials/mancuernas.svg"},
        {"Pesa Rusa", "assets/materials/kettlebell.svg"},
        {"Barra Larga", "assets/materials/barra.svg"},
        {"Barra Z", "assets/materials/barraz.svg"},
        {"Barra Romana", "assets/materials/barraromana.svg"},
        {"Bandas", "assets/materials/bandas.svg"},
        {"Polea", "assets/materials/poleas.svg"},
        {QString::fromUtf8("Máquina"), "assets/materials/maquina.svg"},
        {"Otro", "assets/materials/otro.svg"},
    };
    // Names are matched exactly, including case and accents; an unknown one gets the no-photo
    // picture.
    const auto it = images.find(equipment);
    return it == images.end() ? QStringLiteral("assets/no-photo.svg") : it->second;
}

QString loadTypeExerciseImage(const QString &value)
{
    static const std::map<QString, QString> images{
        {"Abdomen", "assets/fitness/Muscle_Group_Abs.jpg"},
        {"Oblicuos", "assets/fitness/Muscle_Group_Oblicues.jpg"},
        {"Antebrazo", "assets/fitness/Muscle_Group_Forearms.jpg"},
        {QString::fromUtf8("Bíceps"), "assets/fitness/Muscle_Group_Biceps.jpg"},
        {QString::fromUtf8("Tríceps"), "assets/fitness/Muscle_Group_Triceps.jpg"},
        {"Cuello", "assets/fitness/Muscle_Group_Neck.jpg"},
        {"Trapecio", "assets/fitness/Muscle_Group_Trapecio.jpg"},
        {"Deltoides", "assets/fitness/Muscle_Group_Shoulders.jpg"},
        {"Hombro", "assets/fitness/Muscle_Group_Shoulders.jpg"},
        {"Dorsal", "assets/fitness/Muscle_Group_Back.jpg"},
        {"Espalda", "assets/fitness/Muscle_Group_Back.jpg"},
        {"Lumbar", "assets/fitness/Muscle_Group_BackDown.jpg"},
        {"Pectoral", "assets/fitness/Muscle_Group_Chest.jpg"},
        {"Pecho", "assets/fitness/Muscle_Group_Chest.jpg"},
        {"Pierna", "assets/fitness/Muscle_Group_legs.jpg"},
        {QString::fromUtf8("Glúteo"), "assets/fitness/Muscle_Group_Glutes.jpg"},
        {"Aductor", "assets/fitness/Muscle_Group_hamstrings.jpg"},
        {QString::fromUtf8("Cuádriceps"), "assets/fitness/Muscle_Group_Quadriceps.jpg"},
        {"Gemelo", "assets/fitness/Muscle_Group_Calves.jpg"},
        {"Fuerza", "assets/fitness/muscle_group_strong.jpg"},
        {"Cardio", "assets/fitness/Muscle_Group_Cardio.png"},
        {"Estiramiento", "assets/fitness/calentamiento.jpg"},
        {"Todos", "assets/fitness/Muscle_Group_all.jpg"},
    };
    // Several names may share a picture, such as "Deltoides" and "Hombro". A name not in the table
    // gets the no-photo picture.
    const auto it = images.find(value);
    return it == images.end() ? QStringLiteral("assets/no-photo.svg") : it->second;
}

// Lists the labels of profile fields still to be filled in, separated by commas, in the current
// language. A complete profile gives an empty string.
QString getMissingFields()
{
    const S &s = S::current();
    const User &user = globalCurrentUser;
    const std::pair<const std::optional<QString> *, QString> texts[] = {
        {&user.userEmail, s.userEmail()},
        {&user.userBirthdate, s.textfieldUserBirthdayLabel()},
        {&user.userSex, s.dropdownUserSexLabel()},
        {&user.userHeight, s.textfieldUserHeightLabel()},
        {&user.userWeight, s.textLiftedWeightLabel()},
        {&user.userBody, s.utilsComplexionLabel()},
        {&user.userGoalWeight, s.userGoalWeight()},
        {&user.userGoals, s.userGoals()},
        {&user.userTrainingLevel, s.userLevel()},
        {&user.userVisibilityTraining, s.userVisibilityTraining()},
        {&user.userVisibilityDiets, s.userVisibilityDiets()},
        {&user.userVisibilityChecks, s.userVisibilityProgress()},
    };
    QString missing;
    for (const auto &[field, label] : texts) {
        // A field that was never set and one set to an empty text both count as missing.
        if (!*field || (*field)->isEmpty())
            missing += label + QStringLiteral(", ");
    }
    // Equipment is a list and not an optional text, so it is tested apart from the table.
    if (user.equipment().isEmpty())
        missing += s.userEquipment() + QStringLiteral(", ");
    // Each label brought its own ", ", so the last two characters go.
    if (!missing.isEmpty())
        missing.chop(2);
    return missing;
}

// Never suspends, so globalAppVersion is set by the time the call returns. The application's
// version must have been set before.
QCoro::Task<void> loadAppVersion()
{
    globalAppVersion = QCoreApplication::applicationVersion();
    co_return;
}

void logoutUser()
{
    // The session in memory ends at once, while the stored token is removed in the background. A
    // wpConfirmIdentity still waiting for its reply sees the changed token and does not renew the
    // session.
    globalToken = QString("");
    replaceCurrentUser(User());
    startDetached(UserPreferences().removeToken(), "Removing the stored session");
}

} // namespace trevalo
