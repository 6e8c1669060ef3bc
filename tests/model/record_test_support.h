#pragma once

// Helpers shared by the record tests: readable QString output and a check
// that a read fails with a given error at a given key path.

#include "model/json_read.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/qt_printers.h"

namespace trevalo::test {

inline Json json(const char *text)
{
    return Json::parse(text);
}

// Succeeds when read() throws exactly E whose path is `path` and whose
// message names that path.
template <typename E, typename Read>
::testing::AssertionResult failsAt(Read &&read, const std::string &path)
{
    try {
        read();
    } catch (const E &e) {
        if (e.path() != path)
            return ::testing::AssertionFailure() << "failed at \"" << e.path() << "\", expected \"" << path << '"';
        if (!path.empty() && std::string(e.what()).find('"' + path + '"') == std::string::npos)
            return ::testing::AssertionFailure() << "message does not name \"" << path << "\": " << e.what();
        return ::testing::AssertionSuccess();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << "failed with another error: " << e.what();
    }
    return ::testing::AssertionFailure() << "read succeeded, expected a failure at \"" << path << '"';
}

template <typename Read>
::testing::AssertionResult typeErrorAt(Read &&read, const std::string &path)
{
    return failsAt<JsonTypeError>(std::forward<Read>(read), path);
}

} // namespace trevalo::test
