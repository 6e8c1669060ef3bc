#pragma once

#include "model/check.h"
#include "widget/post/post_list_page.h"

namespace trevalo {

// One user's body checks, ten to a page in server order, as post cards,
// with a search over them. Only the owner gets a floating button that
// records a new check.
class CheckListPage : public TypedPostListPage<Check> {
    Q_OBJECT
public:
    explicit CheckListPage(User user, QWidget *parent = nullptr);

    // Opens the editor for a new check; reloads once it is closed.
    QCoro::Task<> addCheck() { return addPost(); }
};

} // namespace trevalo
