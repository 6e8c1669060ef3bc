#pragma once

#include "model/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trevalo {

// A record could not be read from a JSON object. The path names the key
// ("training_days[0].day_name") so the message points at the bad value.
class RecordReadError : public std::runtime_error {
public:
    RecordReadError(std::string path, const std::string &problem);

    const std::string &path() const { return path_; }
    const std::string &problem() const { return problem_; }

    // The path as seen from an enclosing object or array.
    [[nodiscard]] std::string pathIn(std::string_view outerKey) const;

private:
    std::string path_;
    std::string problem_;
};

// A present value has another JSON type than the record expects.
class JsonTypeError : public RecordReadError {
public:
    using RecordReadError::RecordReadError;
};

// A value has the right JSON type but its text is not of the expected form.
class JsonFormatError : public RecordReadError {
public:
    using RecordReadError::RecordReadError;
};

namespace jsonread {

// "integer", "real number", "string", ... for error messages.
std::string typeName(const Json &value);

// Throws JsonTypeError unless the value is an object.
void requireObject(const Json &value, std::string_view what = {});

// The value under a key, or nullptr when the key is absent or holds null.
const Json *field(const Json &object, std::string_view key);

std::optional<QString> optString(const Json &object, std::string_view key);
std::optional<qint64> optInt(const Json &object, std::string_view key);
std::optional<bool> optBool(const Json &object, std::string_view key);

// The array under a key, or nullptr when absent or null; a present value
// that is not an array throws.
const Json *optArray(const Json &object, std::string_view key);

// The text form of a value: a string as it is, a number, boolean or null as
// its JSON text; throws JsonTypeError for a list or an object.
QString textForm(const Json &value);

// Each element of an optional array in its text form.
QStringList textList(const Json &object, std::string_view key);

// Reads each element of an optional array of objects with the reader;
// errors inside an element name the key and index.
template <typename T, typename Reader>
std::vector<T> objectList(const Json &object, std::string_view key, Reader &&read)
{
    std::vector<T> out;
    const Json *array = optArray(object, key);
    if (!array)
        return out;
    out.reserve(array->size());
    std::size_t index = 0;
    for (const Json &element : *array) {
        const std::string at = std::string(key) + '[' + std::to_string(index) + ']';
        if (!element.is_object())
            throw JsonTypeError(at, "expected an object, found " + typeName(element));
        try {
            out.push_back(read(element));
        } catch (const JsonTypeError &e) {
            throw JsonTypeError(e.pathIn(at), e.problem());
        } catch (const JsonFormatError &e) {
            throw JsonFormatError(e.pathIn(at), e.problem());
        }
        ++index;
    }
    return out;
}

// Whole and real numbers written as text: an optionally signed decimal
// integer, and a decimal real with "." (no comma, no inf/nan).
std::optional<qint64> parseWholeNumber(std::string_view text);
std::optional<double> parseRealNumber(std::string_view text);

} // namespace jsonread

// Text conversions between the records (QString) and the wire (UTF-8).
inline std::string toWire(const QString &text) { return text.toStdString(); }
inline std::string toWire(const std::optional<QString> &text) { return text ? text->toStdString() : std::string(); }

} // namespace trevalo
