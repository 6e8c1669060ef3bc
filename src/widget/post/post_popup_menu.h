#pragma once

#include "model/post.h"
#include "model/user.h"
#include "widget/kit/popup_menu_button.h"

#include <QPointer>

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

// The user wrote the post and may manage it: it is also the user's own, the
// user is a trainer, or it is a check. Absent names count as empty.
bool canManagePost(const User &user, const Post &post);
// The post is the user's current training or diet (an absent id reads "0").
bool isPinnedPost(const User &user, const Post &post);
// The values of the items the user is offered for the post, in menu order.
std::vector<int> postMenuItemValues(const User &user, const Post &post, bool fromPostPage);

// The actions menu of one training, diet, check (or, on its own page, a
// catalogue exercise): on a post card's header or on the post's own page
// (`fromPostPage`). Its dialogs and pages open over `context`, the card or
// page that made it; `onUpdate` runs after an action changed something,
// as long as `context` lives.
class PostPopupMenu : public PopupMenuButton {
    Q_OBJECT
public:
    PostPopupMenu(QWidget *context, std::shared_ptr<const Post> post, bool fromPostPage,
                  std::function<void()> onUpdate = {}, QWidget *parent = nullptr);

    const Post &post() const { return *post_; }
    bool fromPostPage() const { return fromPostPage_; }

    // The values of the items the signed-in user is offered now, in order.
    std::vector<int> itemValues() const override;
    // Starts an item's action and returns at once; a value the signed-in
    // user is not offered now does nothing.
    void select(int value) override;

private:
    ItemLook itemLook(int value) const override;

    QPointer<QWidget> context_;
    std::shared_ptr<const Post> post_;
    bool fromPostPage_;
    std::function<void()> onUpdate_;
};

} // namespace trevalo
