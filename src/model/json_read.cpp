/*
 * Turns JSON values into the optional fields of records and reports a bad one with its place in
 * the document. The opt readers look a key up through field, so an absent key and a null one both
 * come back empty, while a value of another type throws JsonTypeError carrying the key. Code that
 * reads nested values catches that error and throws it again with a longer path, which joinPath
 * puts together. The two number parsers stand apart: they take text and answer nullopt instead of
 * throwing.
 */
#include "model/json_read.h"

#include <charconv>

namespace trevalo {

// An index joins without a dot and a key with one: "days" and "[0]" give "days[0]", "days[0]" and
// "name" give "days[0].name". An empty inner path leaves the outer one alone.
static std::string joinPath(std::string_view outer, const std::string &inner)
{
    if (inner.empty())
        return std::string(outer);
    if (inner.front() == '[')
        return std::string(outer) + inner;
    return std::string(outer) + '.' + inner;
}

// The base class is initialised first, so the message is built from path before path is moved into
// path_.
RecordReadError::RecordReadError(std::string path, const std::string &problem)
    : std::runtime_error(path.empty() ? problem : "\"" + path + "\": " + problem)
    , path_(std::move(path))
    , problem_(problem)
{
}

std::string RecordReadError::pathIn(std::string_view outerKey) const
{
    return joinPath(outerKey, path_);
}

namespace jsonread {

std::string typeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a real number";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: break;
    }
    return "an invalid value";
}

void requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw JsonTypeError(std::string(what), "expected an object, found " + typeName(value));
}

// The value must be an object: on another type get_ref throws nlohmann's own type_error, not a
// RecordReadError. The pointer returned points into object and lives no longer than it.
const Json *field(const Json &object, std::string_view key)
{
    // ordered_json keeps its members in a vector: a plain scan avoids building a
    // std::string key for every lookup.
    for (const auto &member : object.get_ref<const Json::object_t &>()) {
        if (member.first == key)
            return member.second.is_null() ? nullptr : &member.second;
    }
    return nullptr;
}

static JsonTypeError wrongType(std::string_view key, const char *expected, const Json &found)
{
    return JsonTypeError(std::string(key), std::string("expected ") + expected + ", found " + typeName(found));
}

std::optional<QString> optString(const Json &object, std::string_view key)
{
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw wrongType(key, "a string", *value);
    const auto &text = value->get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<qint64> optInt(const Json &object, std::string_view key)
{
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    // is_number_integer also holds for unsigned values, so these are ruled out here and get the
    // range check below: 9223372036854775807 still fits, 9223372036854775808 throws. A real such
    // as 3.0 is not converted; it throws as a wrong type.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(n);
        throw JsonTypeError(std::string(key), "integer out of range");
    }
    throw wrongType(key, "an integer", *value);
}

std::optional<bool> optBool(const Json &object, std::string_view key)
{
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw wrongType(key, "a boolean", *value);
    return value->get<bool>();
}

const Json *optArray(const Json &object, std::string_view key)
{
    const Json *value = field(object, key);
    if (value && !value->is_array())
        throw wrongType(key, "an array", *value);
    return value;
}

QString textForm(const Json &value)
{
    if (value.is_string()) {
        const auto &text = value.get_ref<const std::string &>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    // A list or an object has no text form: it is not what the record holds.
    if (value.is_structured())
        throw JsonTypeError(std::string(), "expected a text or a number, found " + typeName(value));
    return QString::fromStdString(value.dump());
}

QStringList textList(const Json &object, std::string_view key)
{
    QStringList out;
    if (const Json *array = optArray(object, key)) {
        out.reserve(qsizetype(array->size()));
        std::size_t index = 0;
        for (const Json &element : *array) {
            try {
                out.append(textForm(element));
            } catch (const JsonTypeError &e) {
                // textForm knows no key and throws with an empty path, so the key and index are
                // set here; problem() is passed on rather than what().
                throw JsonTypeError(std::string(key) + '[' + std::to_string(index) + ']', e.problem());
            }
            ++index;
        }
    }
    return out;
}

// Drops one leading "+"; false when another sign follows it.
static bool stripPlus(std::string_view &text)
{
    // std::from_chars takes a leading "-" but no "+", hence this step. "+5" becomes "5" and "+-5"
    // is refused; a lone "+" passes as empty text, which the callers then refuse.
    if (text.empty() || text.front() != '+')
        return true;
    text.remove_prefix(1);
    return text.empty() || (text.front() != '+' && text.front() != '-');
}

std::optional<qint64> parseWholeNumber(std::string_view text)
{
    if (!stripPlus(text) || text.empty())
        return std::nullopt;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Parsing stops quietly at the first character that does not fit, so "12a" is caught only by
    // comparing end; a number beyond qint64 is caught by ec.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseRealNumber(std::string_view text)
{
    if (!stripPlus(text) || text.empty())
        return std::nullopt;
    // Only digits, one sign, ".", and an exponent: this keeps out "inf",
    // "nan", hexadecimal forms and decimal commas.
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed)
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The character filter lets through texts such as "1-2", which fail here because parsing ends
    // before the second sign.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace jsonread
} // namespace trevalo
