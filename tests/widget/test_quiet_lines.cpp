// Lines left out of the log while a QuietLines lives: exactly those, and
// only then, every other message reaching the handler that was there.
#include "widget/kit/quiet_lines.h"

#include "support/warning_catcher.h"

#include <gtest/gtest.h>

namespace test_quiet_lines {

using namespace trevalo;
using namespace trevalo::testing;

TEST(QuietLines, LeavesOutExactlyItsLinesWhileItLives)
{
    const WarningCatcher catcher;
    {
        const QuietLines outer({QStringLiteral("engine says A")});
        {
            const QuietLines inner({QStringLiteral("engine says B")});
            qWarning("engine says A");
            qWarning("engine says B");
            qWarning("engine says B, and more");
        }
        qWarning("engine says B");
        qWarning("engine says A");
    }
    qWarning("engine says A");
    EXPECT_EQ(WarningCatcher::caught(), QStringList({QStringLiteral("engine says B, and more"),
                                                     QStringLiteral("engine says B"),
                                                     QStringLiteral("engine says A")}));
}

} // namespace test_quiet_lines
