#pragma once

#include "model/training.h"
#include "widget/post/post_list_page.h"

namespace trevalo {

// One user's trainings, ten to a page and newest first, as post cards, with
// a search over them. The owner and the owner's confirmed trainer get a
// floating button that writes a new training for the user.
class TrainingListPage : public TypedPostListPage<Training> {
    Q_OBJECT
public:
    explicit TrainingListPage(User user, QWidget *parent = nullptr);

    // Whether `signedIn` may write a training for `listed`.
    static bool canAddFor(const User &listed, const User &signedIn) { return mayWriteFor(listed, signedIn); }

    // Opens the editor for a new training; reloads once it is closed.
    QCoro::Task<> addTraining() { return addPost(); }
};

} // namespace trevalo
