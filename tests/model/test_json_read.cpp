/*
 * Exercises number parsing, bounded JSON reading and the writing of text as JSON, largely through
 * tables of inputs whose failing row is named by a trace or by streamed text. Small generators
 * build documents that sit exactly on a depth or width bound or just past it. The bounded reader
 * is held against Json::parse, and the element-by-element reader is then held against the bounded
 * reader, so a change in one of them shows up as a difference from the other.
 */
#include "model/json_bounded.h"
#include "model/json_read.h"
#include "model/json_text.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>

namespace test_json_read {

using namespace trevalo;
using namespace trevalo::jsonread;

// The whole text has to be one optional sign followed by decimal digits. "250.0" is refused
// although its value is whole, and a number near 1e20 gives nullopt because qint64 ends near
// 9.2e18; it is not clamped.
TEST(JsonRead, WholeNumbersFromText)
{
    struct Case {
        const char *text;
        std::optional<qint64> expected;
    } cases[] = {
        {"250", 250},
        {"-7", -7},
        {"+7", 7},
        {"0", 0},
        {"250.0", std::nullopt},
        {"250.5", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseWholeNumber(c.text), c.expected) << '"' << c.text << '"';
}

// Unlike whole numbers, an exponent is accepted here: "1e2" gives 100. The words inf and nan are
// refused, so a result is a finite number. The accepted values are exact in binary, which is why
// they can be compared without a tolerance.
TEST(JsonRead, RealNumbersFromText)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", 12.5},
        {"12", 12.0},
        {"-0.25", -0.25},
        {"+3.5", 3.5},
        {"1e2", 100.0},
        {"12,5", std::nullopt},
        {"", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseRealNumber(c.text), c.expected) << '"' << c.text << '"';
}

namespace {

// The innermost array is empty, so the depth equals the number of opening brackets: 3 gives
// [[[]]].
std::string nestedArrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// The 1 in the middle is there because the innermost key needs a value; being a scalar it adds no
// level. A depth of 2 gives {"a":{"a":1}}.
std::string nestedObjects(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += '1';
    return text + std::string(depth, '}');
}

// The first 0 comes with the opening bracket, so the loop starts at 1: 3 elements give [0,0,0].
// Asking for 0 elements still gives [0].
std::string flatList(std::size_t elements)
{
    std::string text = "[0";
    for (std::size_t i = 1; i < elements; ++i)
        text += ",0";
    return text + ']';
}

// The keys are numbered to stay distinct: 2 members give {"k0":0,"k1":0}. The comma goes before
// each member but the first.
std::string objectWithMembers(std::size_t members)
{
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + '}';
}

} // namespace

// Outside JSON is read with bounds on nesting and on the members of one
// object: past them a clear error, before anything past them is built.
TEST(BoundedJson, NestingAndWidthAreBoundedWhileReading)
{
    using wire::kMaxJsonDepth;
    using wire::kMaxJsonMembers;
    // Inputs follow the constants, but the messages spell out 64 and 1000, so changing a bound
    // means changing these rows too. The unclosed arrays would be a syntax error if read to the
    // end; expecting the depth error shows that reading stops at the bound. The flat list passes
    // with 100,000 elements because the width bound counts object members, not array elements.
    struct Case {
        const char *what;
        std::string text;
        const char *error; // nullptr: read
    } cases[] = {
        {"arrays as deep as allowed", nestedArrays(kMaxJsonDepth), nullptr},
        {"objects as deep as allowed", nestedObjects(kMaxJsonDepth), nullptr},
        {"one array too deep", nestedArrays(kMaxJsonDepth + 1), "nested deeper than 64 levels"},
        {"one object too deep", nestedObjects(kMaxJsonDepth + 1), "nested deeper than 64 levels"},
        {"200,000 arrays deep", nestedArrays(200000), "nested deeper than 64 levels"},
        {"1,000,000 unclosed arrays", std::string(1000000, '['), "nested deeper than 64 levels"},
        {"a deep value inside a record", R"({"id":1,"exercise_muscles":)" + nestedArrays(100000) + "}",
         "nested deeper than 64 levels"},
        {"as many members as allowed", objectWithMembers(kMaxJsonMembers), nullptr},
        {"one member too many", objectWithMembers(kMaxJsonMembers + 1), "an object with more than 1000 members"},
        {"a long flat list", flatList(100000), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.error) {
            EXPECT_NO_THROW(wire::parseBounded<Json>(c.text.begin(), c.text.end()));
            continue;
        }
        try {
            wire::parseBounded<Json>(c.text.begin(), c.text.end());
            ADD_FAILURE() << "read";
        } catch (const wire::JsonInputError &e) {
            // This flag separates input that is too deep or too wide from input that is malformed;
            // the test of malformed texts expects it false.
            EXPECT_TRUE(e.pastBound());
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(BoundedJson, ReadsWhatTheParserReadsAndRefusesWhatItRefuses)
{
    // The key b comes twice on purpose. The later 7 replaces the array but keeps its first place,
    // so the dump starts with b.
    const std::string record = R"({"b":[1,2.5,"x",null,true],"a":{"c":{}},"b":7})";
    const Json read = wire::parseBounded<Json>(record.begin(), record.end());
    EXPECT_EQ(read, Json::parse(record));
    EXPECT_EQ(read.dump(), R"({"b":7,"a":{"c":{}}})") << "key order kept, the last of a repeated key wins";
    EXPECT_TRUE(read["a"]["c"].is_object());

    // In turn: nothing at all, a cut-off array, a missing colon, text after the value, a cut-off
    // literal and a byte that cannot occur in UTF-8.
    for (const std::string bad : {"", "[1,", "{\"a\" 1}", "[1] x", "tru", "\"\xff\""}) {
        SCOPED_TRACE(bad);
        try {
            wire::parseBounded<Json>(bad.begin(), bad.end());
            ADD_FAILURE() << "read";
        } catch (const wire::JsonInputError &e) {
            EXPECT_FALSE(e.pastBound());
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    // Custom bounds, as a file of the stand-in may have.
    const std::string wide = objectWithMembers(5000);
    EXPECT_NO_THROW(wire::parseBounded<Json>(wide.begin(), wide.end(), wire::JsonBounds{.membersPerObject = 5000}));
    // Three levels against a custom depth of 2, so the bound can be tightened as well as widened.
    const std::string three = nestedArrays(3);
    EXPECT_THROW(wire::parseBounded<Json>(three.begin(), three.end(), wire::JsonBounds{.depth = 2}),
                 wire::JsonInputError);
}

// A list read element by element is what reading it whole gives: the same
// elements in order, the same errors within the same bounds; JSON of
// another kind hands nothing.
TEST(BoundedJson, ElementsOneByOneAreWhatTheWholeReadGives)
{
    using wire::kMaxJsonDepth;
    using wire::kMaxJsonMembers;
    // The outer bracket counts as a level: kMaxJsonDepth - 1 inside it just fits, kMaxJsonDepth
    // inside it is one too deep. The last row is no list, yet its depth must still be reported.
    const std::string texts[] = {
        "[]",
        R"([1,2.5,"x",null,true,false,-3,18446744073709551615,1e300])",
        R"([{"b":[1,{"c":{}}],"a":1,"b":7},[[]],"y",{}])",
        "[" + nestedArrays(kMaxJsonDepth - 1) + "," + nestedObjects(kMaxJsonDepth - 1) + "]",
        "[1," + nestedArrays(kMaxJsonDepth) + "]",
        "[1," + nestedObjects(kMaxJsonDepth) + "]",
        "[" + objectWithMembers(kMaxJsonMembers) + "]",
        "[1," + objectWithMembers(kMaxJsonMembers + 1) + "]",
        flatList(10000),
        R"({"a":[1]})",
        "\"x\"",
        "7",
        "null",
        "",
        "[1,",
        "[1] x",
        "[1,2]]",
        R"([{"a" 1}])",
        "[\"\xff\"]",
        "{",
        "{\"a\":" + nestedArrays(200) + "}",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        std::optional<Json> whole;
        std::optional<wire::JsonInputError> wholeError;
        try {
            whole = wire::parseBounded<Json>(text.begin(), text.end());
        } catch (const wire::JsonInputError &e) {
            // The copy outlives the catch block, so both errors can be compared after both reads.
            wholeError = e;
        }
        // Starts as an empty array, not null, so that a read that hands over nothing dumps as [].
        Json handed = Json::array();
        bool list = false;
        std::optional<wire::JsonInputError> error;
        try {
            list = wire::forEachElement<Json>(text.begin(), text.end(),
                                              [&](Json &&element) { handed.push_back(std::move(element)); });
        } catch (const wire::JsonInputError &e) {
            error = e;
        }
        // When the whole read fails, only the errors are compared; elements handed over before the
        // failure are not looked at.
        if (wholeError) {
            ASSERT_TRUE(error) << "read";
            EXPECT_STREQ(error->what(), wholeError->what());
            EXPECT_EQ(error->pastBound(), wholeError->pastBound());
            continue;
        }
        // The streamed error->what() is evaluated only when the assertion fails, that is when
        // error holds a value.
        ASSERT_FALSE(error) << error->what();
        EXPECT_EQ(list, whole->is_array());
        // Dumps are compared because 1 and 1.0 are equal as Json values but are written
        // differently.
        EXPECT_EQ(handed.dump(), list ? whole->dump() : "[]");
    }
}

// A text written straight into a body is what nlohmann writes of it.
TEST(JsonText, TextsAreWrittenAsTheDocumentWritesThem)
{
    // The last text has halves of surrogate pairs in an order where none of them meets its
    // partner, so each stays lone.
    const QString texts[] = {
        QString(),
        QStringLiteral("Sentadilla con barra"),
        QStringLiteral("di \"hola\" / a\\b"),
        QStringLiteral("línea\nnueva\ttab\b\f\r\u0001\u001f\u007f"),
        QStringLiteral("💪 مرحبا — 日本 ñ"),
        QString(QChar(0xd83d)) + QStringLiteral(" lone ") + QChar(0xdcaa) + QChar(0xdcaa) + QChar(0xd83d),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The leading x shows that the text is appended and that what the body already holds is
        // kept.
        QByteArray written = "x";
        wire::appendJsonText(written, text);
        EXPECT_EQ(written.toStdString(), "x" + Json(text.toStdString()).dump());
    }
}

// A list or an object where a text or number is read is a reading error,
// never written out into the text.
TEST(JsonRead, TextFormsAreReadOnlyFromPlainValues)
{
    const Json record = Json::parse(R"({"ok":["a",5,2.5,true],"deep":["a",[["x"]]],"object":[{"k":"v"}]})");
    EXPECT_EQ(textList(record, "ok"), (QStringList{"a", "5", "2.5", "true"}));
    // The path names the list element that is not plain, counted from zero, and goes no deeper:
    // the nested [["x"]] is reported as deep[1].
    const struct {
        const char *key;
        const char *path;
    } wrong[] = {{"deep", "deep[1]"}, {"object", "object[0]"}};
    for (const auto &w : wrong) {
        try {
            textList(record, w.key);
            ADD_FAILURE() << w.key;
        } catch (const JsonTypeError &e) {
            EXPECT_EQ(e.path(), w.path);
        }
    }
}

} // namespace test_json_read
