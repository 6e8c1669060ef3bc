#pragma once

#include "model/post.h"

#include <QPointer>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace trevalo {

// The actions a post menu may offer, by their menu values.
enum PostMenuAction : int {
    OpenPost = 1,
    PinPost = 2,
    CopyPost = 3,
    SavePostPdf = 4,
    RemovePost = 9,
};

// The actions menu of one training, diet, check (or, on its own page, a
// catalogue exercise): on a post card's header or on the post's own page
// (`fromPostPage`). Its dialogs and pages open over `context`, the card or
// page that made it; `onUpdate` runs after an action changed something.
class PostPopupMenu : public QToolButton {
    Q_OBJECT
public:
    PostPopupMenu(QWidget *context, std::shared_ptr<const Post> post, bool fromPostPage,
                  std::function<void()> onUpdate = {}, QWidget *parent = nullptr);

    const Post &post() const { return *post_; }
    bool fromPostPage() const { return fromPostPage_; }

    // The values of the items the signed-in user is offered now, in order.
    std::vector<int> itemValues() const;
    // Starts an item's action and returns at once; an unknown value does nothing.
    void select(int value);

private:
    QPointer<QWidget> context_;
    std::shared_ptr<const Post> post_;
    bool fromPostPage_;
    std::function<void()> onUpdate_;
};

} // namespace trevalo
