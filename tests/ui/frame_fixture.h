#pragma once

#include "controller/app_config.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "routes/navigator.h"
#include "start_app.h"
#include "support/run_task.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace trevalo::testing {

// Fake platform services, a routed backend, nothing stored, English, signed
// out, and the running version 2.0.1. frame is made by the test.
class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        backend.emplace(server.baseUrl());
        globalServerAppStatus = AppServerStatus();
        globalListExercises.clear();
        globalListFoods.clear();
        globalAppVersion.clear();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1"));
    }

    void TearDown() override
    {
        frame.reset();
        // What the frame left posted (queued calls, deferred deletions) is
        // delivered before the backend goes.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        backend.reset();
    }

    StartApp &makeFrame(QSize size = {420, 720})
    {
        frame = std::make_unique<StartApp>();
        frame->resize(size);
        frame->show();
        return *frame;
    }

    // A frame whose start-up stops at its connection error, put out of the
    // way: the pages a test pushes stand on it alone.
    StartApp &makeQuietFrame(QSize size = {420, 720})
    {
        fakes.connectivity->connected = false;
        makeFrame(size);
        EXPECT_TRUE(waitUntil([&] { return frame->isLookApplied() && openDialog(QStringLiteral("startErrorDialog")); }));
        if (AppDialog *dialog = openDialog(QStringLiteral("startErrorDialog")))
            dialog->hide();
        return *frame;
    }

    Navigator &navigator() { return *frame->navigator(); }
    QString route() { return frame ? frame->navigator()->currentRouteName() : QString(); }

    // The open dialog of that name, or null.
    AppDialog *openDialog(const QString &objectName) const
    {
        if (!frame)
            return nullptr;
        for (AppDialog *dialog : frame->findChildren<AppDialog *>(objectName)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    FakePlatform fakes;
    RoutedServer server;
    std::unique_ptr<StartApp> frame;

private:
    std::optional<TestBackendScope> backend;
};

} // namespace trevalo::testing
