#pragma once

#include "model/check.h"
#include "model/user.h"
#include "widget/paged_list.h"
#include "widget/page_scaffold.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;

namespace trevalo {

// One user's body checks, ten to a page in server order, as post cards,
// with a search over them. Only the owner gets a floating button that
// records a new check.
class CheckListPage : public PageScaffold {
    Q_OBJECT
public:
    explicit CheckListPage(User user, QWidget *parent = nullptr);

    // One column per whole 400 pixels of the window, 1 to 3.
    static int columns(int windowWidth);
    const User &user() const { return user_; }
    bool isOwnList() const { return ownList_; }
    PagedList<Check> *list() const { return list_; }
    TitleSearch *search() const { return search_; }
    // Null on another user's list.
    QPushButton *addButton() const { return add_; }
    // The search the shown pages were loaded with.
    const QString &listedSearch() const { return listedSearch_; }

    // Page 1 again, with the last applied search.
    QCoro::Task<> reload();
    // Opens the editor for a new check; reloads once it is closed.
    QCoro::Task<> addCheck();

private:
    struct TitleState;
    CheckListPage(User user, std::shared_ptr<TitleState> title, QWidget *parent);

    static QCoro::Task<PagedList<Check>::Page> fetch(QPointer<CheckListPage> self, int page);

    User user_;
    bool ownList_ = false;
    std::shared_ptr<TitleState> title_;
    int firstPageSerial_ = 0;
    QString listedSearch_;

    PagedList<Check> *list_;
    TitleSearch *search_;
    QPushButton *add_ = nullptr;
};

} // namespace trevalo
