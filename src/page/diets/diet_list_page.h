#pragma once

#include "model/diet.h"
#include "widget/post/post_list_page.h"

namespace trevalo {

// One user's diets, ten to a page in server order, as post cards, with a
// search over them. The owner and the owner's confirmed trainer get a
// floating button that writes a new diet for the user.
class DietListPage : public TypedPostListPage<Diet> {
    Q_OBJECT
public:
    explicit DietListPage(User user, QWidget *parent = nullptr);

    // Whether `signedIn` may write a diet for `listed`.
    static bool canAddFor(const User &listed, const User &signedIn) { return mayWriteFor(listed, signedIn); }

    // Opens the editor for a new diet; reloads once it is closed.
    QCoro::Task<> addDiet() { return addPost(); }
};

} // namespace trevalo
