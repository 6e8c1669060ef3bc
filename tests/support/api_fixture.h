#pragma once

#include "api/wordpress_connection.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "support/recording_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace trevalo::testing {

// A recording server and a signed-in process state, reset for every test.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        globalToken = QStringLiteral("tok-123");
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalServerAppStatus = AppServerStatus();
        globalListExercises.clear();
        globalListFoods.clear();
        globalLoadingExercises = false;
        globalLoadingFoods = false;
    }

    WordpressConnection client() const { return WordpressConnection(server.baseUrl()); }
    // A client whose backend does not answer at all.
    static WordpressConnection unreachable()
    {
        return WordpressConnection(QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()));
    }

    RecordingServer server;
};

} // namespace trevalo::testing
