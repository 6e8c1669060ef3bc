/*
 * Clears the loaded messages around each test and lets tests load a language in one call.
 */
#pragma once

#include "generated/intl/messages_all.h"
#include "generated/l10n.h"

#include <gtest/gtest.h>

// Every test starts as the program does: nothing loaded yet.
class L10nTest : public ::testing::Test {
protected:
    void SetUp() override { trevalo::intl::resetMessagesForTests(); }
    void TearDown() override { trevalo::intl::resetMessagesForTests(); }

    // Takes the country before the script, the reverse of the order in which AppLocale is filled.
    static const trevalo::S &load(const QString &language, std::optional<QString> country = std::nullopt,
                                  std::optional<QString> script = std::nullopt)
    {
        return trevalo::S::load(trevalo::AppLocale{language, std::move(script), std::move(country)});
    }
};
