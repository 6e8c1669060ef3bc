#pragma once

#include "model/diet.h"
#include "model/user.h"
#include "widget/paged_list.h"
#include "widget/page_scaffold.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;

namespace trevalo {

// One user's diets, ten to a page in server order, as post cards, with a
// search over them. The owner and the owner's confirmed trainer get a
// floating button that writes a new diet for the user.
class DietListPage : public PageScaffold {
    Q_OBJECT
public:
    explicit DietListPage(User user, QWidget *parent = nullptr);

    // One column per whole 400 pixels of the window, 1 to 3.
    static int columns(int windowWidth);
    // Whether `signedIn` may write a diet for `listed`.
    static bool canAddFor(const User &listed, const User &signedIn);

    const User &user() const { return user_; }
    bool isOwnList() const { return ownList_; }
    PagedList<Diet> *list() const { return list_; }
    TitleSearch *search() const { return search_; }
    // Null when the signed-in user may not add.
    QPushButton *addButton() const { return add_; }
    // The search the shown pages were loaded with.
    const QString &listedSearch() const { return listedSearch_; }

    // Page 1 again, with the last applied search.
    QCoro::Task<> reload();
    // Opens the editor for a new diet; reloads once it is closed.
    QCoro::Task<> addDiet();

private:
    struct TitleState;
    DietListPage(User user, std::shared_ptr<TitleState> title, QWidget *parent);

    static QCoro::Task<PagedList<Diet>::Page> fetch(QPointer<DietListPage> self, int page);

    User user_;
    bool ownList_ = false;
    std::shared_ptr<TitleState> title_;
    int firstPageSerial_ = 0;
    QString listedSearch_;

    PagedList<Diet> *list_;
    TitleSearch *search_;
    QPushButton *add_ = nullptr;
};

} // namespace trevalo
