/*
 * Sets up a flat tool button with a themed icon and stores what it was made with. The context is
 * only watched through a QPointer, while the post is shared and stays alive with the button.
 */
#include "widget/post_popup_menu.h"

#include "styles/app_icons.h"

namespace trevalo {

PostPopupMenu::PostPopupMenu(QWidget *context, std::shared_ptr<const Post> post, bool fromPostPage,
                             std::function<void()> onUpdate, QWidget *parent)
    : QToolButton(parent), context_(context), post_(std::move(post)), fromPostPage_(fromPostPage),
      onUpdate_(std::move(onUpdate))
{
    setObjectName(QStringLiteral("postPopupMenu"));
    setAutoRaise(true);
    setIcon(themedIcon(QStringLiteral("more_vert")));
}

std::vector<int> PostPopupMenu::itemValues() const
{
    return {};
}

void PostPopupMenu::select(int)
{
}

} // namespace trevalo
