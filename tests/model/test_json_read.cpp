#include "model/json_read.h"

#include <gtest/gtest.h>

namespace test_json_read {

using namespace trevalo;
using namespace trevalo::jsonread;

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

} // namespace test_json_read
