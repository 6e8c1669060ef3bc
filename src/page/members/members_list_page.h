#pragma once

#include "model/user.h"
#include "widget/kit/paged_list.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/share_dialog.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;
class QToolButton;

namespace trevalo {

class DraggableSheet;
class MemberCard;

// The service's users, 48 to a page, with a search, a sort order and a grid
// or list layout. The flags choose the use (at most one is set): the coach
// picker (trainer accounts), the user picker (the signed-in trainer's
// customers; a tap pops the page with the tapped User), the signed-in
// trainer's customers, or, with none set, the whole directory. A tap
// elsewhere opens the member's profile; a floating button shares an
// invitation.
class MembersListPage : public PageScaffold {
    Q_OBJECT
public:
    MembersListPage(bool isTrainerSelection, bool isSelectUser, bool isCustomers, QWidget *parent = nullptr);

    // The query values of one load.
    struct Query {
        bool customersOnly = false;
        QString orderBy;
        QString order;
        std::optional<QString> search;
        std::optional<QString> accountType;
    };
    // The sort keys in the order offered, with their labels.
    static std::vector<std::pair<QString, QString>> sortOptions();
    // "orderby" and "order" of a sort key ("name", "asc" for an unknown one).
    static std::pair<QString, QString> orderParams(const QString &sortKey);
    static int listColumns(int windowWidth);
    static int gridColumns(int windowWidth);
    // The invitation of the customers mode or of the others, from the user.
    static SharedText invitation(bool customers, const QString &userName);

    bool isTrainerSelection() const { return trainerSelection_; }
    bool isSelectUser() const { return selectUser_; }
    bool isCustomers() const { return customers_; }
    Query query() const;

    const QString &sortKey() const { return sortKey_; }
    void setSortKey(const QString &key) { sortKey_ = key; }
    const QString &searchText() const { return searchText_; }
    bool isGridView() const { return gridView_; }

    PagedList<User> *list() const { return list_; }
    TitleSearch *search() const { return search_; }
    QToolButton *filterButton() const { return filter_; }
    QToolButton *layoutButton() const { return layoutButton_; }
    QPushButton *inviteButton() const { return invite_; }
    // The cards shown, in order.
    std::vector<MemberCard *> cards() const;

    // Page 1 again (the search, the sort sheet, the menus and F5 use it).
    QCoro::Task<> reload();
    void toggleViewMode();
    // The sort sheet; null when the page has no window.
    DraggableSheet *openSortSheet();
    void showInviteDialog();
    // A tap on a member's card.
    void tapMember(const User &user);

protected:

private:
    struct TitleState;
    MembersListPage(bool isTrainerSelection, bool isSelectUser, bool isCustomers,
                    std::shared_ptr<TitleState> title, QWidget *parent);

    void setGridView(bool grid);
    void updateLayoutIcon();
    QWidget *makeCard(const User &user, QWidget *parent);
    QCoro::Task<> openProfile(User user);

    const bool trainerSelection_;
    const bool selectUser_;
    const bool customers_;
    std::shared_ptr<TitleState> title_;
    QString sortKey_ = QStringLiteral("name_asc");
    QString searchText_;
    bool gridView_ = true;

    PagedList<User> *list_;
    TitleSearch *search_;
    QToolButton *filter_;
    QToolButton *layoutButton_;
    QPushButton *invite_;
};

} // namespace trevalo
