#pragma once

// A settings page against the stand-in backend: a navigator, the snacks the
// page shows, and the customer's record as the backend holds it.

#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"

#include <QSize>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <vector>

namespace trevalo::testing {

class SettingsFlowFixture : public ServerTest {
protected:
    explicit SettingsFlowFixture(bool fakePlatform = true)
        : fakes(fakePlatform ? std::make_unique<FakePlatform>() : nullptr)
    {
    }

    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
    }

    void TearDown() override
    {
        closePages();
        ServerTest::TearDown();
    }

    // Shows the navigator with a blank page under the one a test opens.
    void showNavigator()
    {
        navigator.resize(800, 900);
        navigator.show();
        navigator.push(new QWidget);
    }

    // Deletes every page and stops collecting snacks.
    void closePages()
    {
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSnackSink({});
    }

    // The customer's record as the backend holds it.
    Json stored()
    {
        const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + user("customer").toUtf8(),
                                   tokenOf("customer"));
        EXPECT_EQ(reply.status, 200);
        return reply.json();
    }

    // The record without those keys.
    static Json without(Json record, const QStringList &keys)
    {
        for (const QString &key : keys)
            record.erase(key.toStdString());
        return record;
    }

    // A new page of that kind, pushed and switched to editing.
    template <class Page>
    Page *openEditing()
    {
        auto *page = new Page;
        navigator.push(page);
        EXPECT_TRUE(waitUntil([page] { return page->isVisible(); }));
        page->editButton()->click();
        EXPECT_TRUE(waitUntil([page] { return page->isEditing(); }));
        return page;
    }

    std::unique_ptr<FakePlatform> fakes;
    Navigator navigator;
    std::vector<QString> snacks;
};

// One settings page, opened by the test over a blank page.
template <class Page>
class SettingsPageFlowFixture : public SettingsFlowFixture {
protected:
    void SetUp() override
    {
        SettingsFlowFixture::SetUp();
        if (HasFatalFailure())
            return;
        showNavigator();
    }

    Page *openEditing() { return SettingsFlowFixture::openEditing<Page>(); }
};

} // namespace trevalo::testing
