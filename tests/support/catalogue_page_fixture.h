#pragma once

#include "controller/post_services.h"
#include "routes/navigator.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "ui/frame_support.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace trevalo::testing {

// A navigator window with a root page; catalogue list pages pushed on it find
// it. Snack bar messages land in snacks.
template <typename Page>
class CataloguePageFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void showNavigator()
    {
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        navigator = std::make_unique<Navigator>();
        navigator->resize(420, 720);
        navigator->push(new QWidget);
        navigator->show();
    }

    void closeNavigator()
    {
        navigator.reset();
        // The pages went with the navigator; what they left for later goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSnackSink({});
    }

    Page *open(bool multi, bool single, std::optional<QCoro::Task<QVariant>> *result = nullptr)
    {
        auto *page = new Page(multi, single);
        auto pushed = navigator->push(page);
        if (result)
            result->emplace(std::move(pushed));
        EXPECT_TRUE(waitUntil([&] { return navigator->currentPage() == page && page->isVisible(); }));
        // What the page queued for itself on showing runs before the test goes on.
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        return page;
    }

    QVariant resultOf(std::optional<QCoro::Task<QVariant>> &task) { return runTask(std::move(*task)); }

    // A press and release in the middle of the row's cell.
    void click(Page *page, int row)
    {
        QListView *view = page->view();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        const QPointF at = cell.center();
        const QPointF global = view->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    }

    std::unique_ptr<Navigator> navigator;
    std::vector<QString> snacks;
};

} // namespace trevalo::testing
