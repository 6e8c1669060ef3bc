/*
 * Shows a page built from a list of items and drives its pager with keys; open comes first, since
 * the other helpers dereference the page it stores.
 */
#pragma once

#include "widget/kit/pager.h"
#include "widget/widget_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace trevalo::testing {

// A detail pager (ExercisePage, FoodPage) opened on its own as a window.
template <typename Page, typename Item>
class DetailPagerFixture : public ::testing::Test {
protected:
    Page &open(std::vector<Item> list, int start, QSize size = {420, 800})
    {
        // A second open destroys the earlier page, so references returned before then dangle.
        page = std::make_unique<Page>(std::move(list), start);
        page->resize(size);
        page->show();
        page->pager()->setFocus();
        return *page;
    }

    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(page->pager(), &press);
    }

    void settlePager()
    {
        // When the wait fails, ASSERT_TRUE returns from this helper only and the test body goes
        // on.
        ASSERT_TRUE(waitUntil([&] { return !page->pager()->isSliding(); }));
    }

    std::unique_ptr<Page> page;
};

} // namespace trevalo::testing
