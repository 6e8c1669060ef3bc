#pragma once

#include "controller/post_services.h"
#include "routes/navigator.h"
#include "support/wait_until.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace trevalo::testing {

inline bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Who is signed in, who wrote the post and for whom, and whether the
// signed-in user may edit it.
struct RightsCase {
    const char *name;
    const char *me;
    bool trainer;
    const char *author;
    const char *recipient;
    bool mayEdit;
};

inline void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.name;
}

// A new or stored post, the signed-in user's count of the kind, and whether
// the tutorial opens by itself.
struct TutorialCase {
    const char *name;
    bool isNew;
    std::optional<qint64> count;
    bool opens;
};

inline void PrintTo(const TutorialCase &c, std::ostream *os)
{
    *os << c.name;
}

// An editor page test on `Base` (the routed backend or the real server): a
// navigator over a blank first page, the snack messages caught in
// `snacks`, and the steps of driving an editor.
template <typename Base>
class PostEditorHarness : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
    }

    void TearDown() override
    {
        setSnackSink({});
        Base::TearDown();
    }

    void showNavigator(int width)
    {
        nav.resize(width, 900);
        nav.show();
        nav.push(new QWidget);
        // On screen and active before a page goes on it: what the window
        // system says later would move the keys.
        EXPECT_TRUE(waitUntil([&] { return nav.isActiveWindow(); }));
    }

    // Pushes a new page built from `args`, waits until it shows and runs
    // what it queued on showing (the tutorial's first look).
    template <typename Page, typename... Args>
    Page *openPage(Args &&...args)
    {
        auto *page = new Page(std::forward<Args>(args)...);
        nav.push(page);
        EXPECT_TRUE(waitUntil([&] { return nav.currentPage() == page && page->isVisible(); }));
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        return page;
    }

    // The visible dialog of that name, or null.
    AppDialog *dialog(const char *name) const
    {
        for (AppDialog *d : nav.findChildren<AppDialog *>(QLatin1String(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Waits for the confirm-changes question and clicks one of its buttons.
    void answerQuestion(const char *button)
    {
        AppDialog *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = dialog("confirmChangesDialog")) != nullptr; }));
        question->findChild<QPushButton *>(QLatin1String(button))->click();
    }

    static void retype(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        field->del();
        typeInto(field, text);
    }

    bool waitForSnack(const QString &text)
    {
        return waitUntil([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); });
    }

    Navigator nav;
    std::vector<QString> snacks;
};

} // namespace trevalo::testing
