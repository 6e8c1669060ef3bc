/*
 * Shows users in a paged list that can be searched, sorted and switched between rows and a grid,
 * either for browsing or for picking one. Search and sort write their choice into the page and
 * then reload; the fetch function reads that state through query() for its request. Cards are
 * built by makeCard for the current layout, and a tap either returns the user to the previous page
 * or opens a profile. Work that can finish after the page is gone holds a QPointer to it and tests
 * that first.
 */
#include "page/members/members_list_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/members/member_cards.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/catalogue_view.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/scroll_wheel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr int kMinimumShown = 50; // pages are loaded until this many are shown
constexpr qreal kSheetMaxWidth = 600;
constexpr qreal kSheetRadius = 20;

using Page = PagedList<User>::Page;

// Reads a whole number of the pagination, else the reply is unusable.
qint64 wholeNumber(const Json &pagination, const char *key)
{
    const auto found = pagination.find(key);
    // A number sent as text ("12") or as a floating point value (12.0) is refused as well, and so
    // is null.
    if (found == pagination.end() || !found->is_number_integer())
        throw std::runtime_error(std::string("pagination \"") + key + "\" is not a whole number");
    return found->get<qint64>();
}

// The query is taken by value because a coroutine keeps only copies alive across a suspension; a
// reference could dangle by the time the reply arrives.
QCoro::Task<Page> fetchMembers(MembersListPage::Query query, int page)
{
    // Lives in the coroutine's frame, so it stays alive until the reply is in.
    WordpressConnection client(backendBaseUrl());
    UserListPage reply = co_await client.wpGetListUsers(query.customersOnly, query.order, query.orderBy, page,
                                                        query.search, query.accountType);
    const qint64 total = wholeNumber(reply.pagination, "total");
    const qint64 totalPages = wholeNumber(reply.pagination, "totalPages");
    Page result;
    result.items = std::move(reply.users);
    result.total = total;
    // Of 3 pages, page 2 has more and page 3 has not; with 0 pages there is never more.
    result.hasMore = page < totalPages;
    co_return result;
}

void dropFocus()
{
    dropFocusUnlessKeyboard();
}

} // namespace

// Links the page to the title function, which is handed to the base constructor before the page's
// own members exist. The list is a QPointer, so it reads as null both before the list is made and
// after it is deleted.
struct MembersListPage::TitleState {
    std::function<QString()> label;
    QPointer<PagedListCore> list;
};

// The keys must match the table in orderParams; one that is missing there would sort by name
// ascending. The second part is the text shown to the user.
std::vector<std::pair<QString, QString>> MembersListPage::sortOptions()
{
    const S &s = S::current();
    return {
        {QStringLiteral("name_asc"), s.dropdownNameAsc()},
        {QStringLiteral("name_desc"), s.dropdownNameDesc()},
        {QStringLiteral("age_asc"), s.dropdownUserAgeAsc()},
        {QStringLiteral("age_desc"), s.dropdownUserAgeDesc()},
        {QStringLiteral("registered_asc"), s.dropdownUserRegisteredAsc()},
        {QStringLiteral("registered_desc"), s.dropdownUserRegisteredDesc()},
    };
}

std::pair<QString, QString> MembersListPage::orderParams(const QString &sortKey)
{
    // Age ascending is birth date descending, and the other way round.
    static const std::pair<const char *, std::pair<const char *, const char *>> table[] = {
        {"name_asc", {"name", "asc"}},
        {"name_desc", {"name", "desc"}},
        {"age_asc", {"birth_date", "desc"}},
        {"age_desc", {"birth_date", "asc"}},
        {"registered_asc", {"registered_date", "asc"}},
        {"registered_desc", {"registered_date", "desc"}},
    };
    for (const auto &[key, params] : table) {
        if (sortKey == QLatin1String(key))
            return {QString::fromLatin1(params.first), QString::fromLatin1(params.second)};
    }
    // An unknown key sorts like "name_asc", the same order that the restore button sets.
    return {QStringLiteral("name"), QStringLiteral("asc")};
}

// The catalogues' column rules, on the whole window's width.
int MembersListPage::listColumns(int windowWidth)
{
    return catalogue::listColumns(windowWidth);
}

int MembersListPage::gridColumns(int windowWidth)
{
    return windowWidth >= catalogue::kWideWindow ? 8 : 4;
}

SharedText MembersListPage::invitation(bool customers, const QString &userName)
{
    const S &s = S::current();
    SharedText shared;
    shared.title = customers ? s.trainerInvitationTitle() : s.userInvitationTitle();
    shared.subject = s.subjectInvitation(userName);
    // The paragraphs are separated by blank lines. The customers' version has three, message,
    // trainer code and download hint; the other has no code.
    shared.text = customers ? s.trainerInvitationMessage(userName) + QStringLiteral("\n\n") +
                                  s.trainerCodeInvitation(userName)
                            : s.userInvitationMessage(userName);
    shared.text += QStringLiteral("\n\n") + s.messageDownloadApp();
    return shared;
}

// Delegates so that the shared title state exists before the base is constructed: the same pointer
// then goes both into the title function and into title_.
MembersListPage::MembersListPage(bool isTrainerSelection, bool isSelectUser, bool isCustomers, QWidget *parent)
    : MembersListPage(isTrainerSelection, isSelectUser, isCustomers, std::make_shared<TitleState>(), parent)
{
}

MembersListPage::MembersListPage(bool isTrainerSelection, bool isSelectUser, bool isCustomers,
                                 std::shared_ptr<TitleState> title, QWidget *parent)
    : PageScaffold(
          [title] {
              // Both parts are tested because the title may be asked for before the body below has
              // filled them in. The count is 0 until the list exists.
              const qint64 total = title->list ? title->list->total() : 0;
              return (title->label ? title->label() : QString()) + QStringLiteral(" (") + QString::number(total) +
                     u')';
          },
          new QWidget, parent),
      trainerSelection_(isTrainerSelection), selectUser_(isSelectUser), customers_(isCustomers), title_(title)
{
    setObjectName(QStringLiteral("membersListPage"));
    // Trainer selection wins when several flags are set. The labels are functions, not strings, so
    // each call gives the text in the current language.
    if (trainerSelection_)
        title_->label = [] { return S::current().membersTrainersSectionLabel(); };
    else if (customers_ || selectUser_)
        title_->label = [] { return S::current().customersSectionLabel(); };
    else
        title_->label = [] { return S::current().membersSectionLabel(); };

    PagedListCore::Options options;
    options.nearEndPx = 200;
    options.minimumItems = kMinimumShown;
    options.emptyOnFirstPageFailure = true;
    options.stopOnNextPageFailure = true;
    QPointer<MembersListPage> self(this);
    // The request is made from the page's state at the start of each load.
    auto fetch = [self](int page) -> QCoro::Task<Page> {
        // Not a coroutine itself: it only returns fetchMembers' task, so its capture is not needed
        // once the request is suspended. If the page is gone, a default query stands in.
        return fetchMembers(self ? self->query() : Query(), page);
    };
    auto cards = [self](const User &user, QWidget *parent) -> QWidget * {
        // The factory has to return a widget, so a vanished page yields an empty one.
        return self ? self->makeCard(user, parent) : new QWidget(parent);
    };
    list_ = new PagedList<User>(fetch, cards, PagedListLayout{}, options, body());
    // From here on the title can show the list's total.
    title_->list = list_;
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(8, 8, 8, 0);
    column->addWidget(list_);
    // A loaded page can bring a new total, which the title displays.
    connect(list_, &PagedListCore::pageShown, this, &PageScaffold::updateTitle);

    search_ = new TitleSearch(this);
    addAction(search_->actions());
    connect(search_, &TitleSearch::applied, this, [this](const QString &text) {
        // Stored before the reload, because the request takes its search text from the page and
        // not from the signal.
        searchText_ = text;
        startDetached(reload(), "Searching members");
    });
    filter_ = titleBarButton(QStringLiteral("filter"), QStringLiteral("filterButton"), &S::buttonFilter, this);
    connect(filter_, &QToolButton::clicked, this, &MembersListPage::openSortSheet);
    addAction(filter_);
    layoutButton_ = titleBarButton(QStringLiteral("view_list"), QStringLiteral("layoutButton"), &S::buttonGridView, this);
    connect(layoutButton_, &QToolButton::clicked, this, &MembersListPage::toggleViewMode);
    addAction(layoutButton_);
    list_->addReloadAction(this, [self] {
        if (self)
            startDetached(self->reload(), "Reloading members");
    });

    invite_ = floatingActionButton(body(), QStringLiteral("add"), QStringLiteral("inviteButton"));
    nameIconButton(invite_, customers_ ? &S::trainerInvitationTitle : &S::userInvitationTitle);
    connect(invite_, &QPushButton::clicked, this, &MembersListPage::showInviteDialog);

    // Must come after list_ and layoutButton_ are made, since it uses both. No column rule is set
    // yet, so this counts as a change and installs the grid rule whatever gridView_ held. For
    // customers and trainer selection the reload below switches to rows right away.
    setGridView(true);
    startDetached(reload(), "Loading members");
}

MembersListPage::Query MembersListPage::query() const
{
    Query q;
    // Picking a user offers customers only, just like the customers page.
    q.customersOnly = customers_ || selectUser_;
    // orderParams gives the field first and the direction second, so the order inside tie matters.
    std::tie(q.orderBy, q.order) = orderParams(sortKey_);
    // An empty search leaves the field at its default instead of sending an empty term.
    if (!searchText_.isEmpty())
        q.search = searchText_;
    if (trainerSelection_)
        q.accountType = QStringLiteral("PRO");
    return q;
}

std::vector<MemberCard *> MembersListPage::cards() const
{
    std::vector<MemberCard *> shown;
    // Entries that are not member cards, such as the placeholder widgets, are skipped, so an index
    // in the result need not be the index in the list.
    for (int i = 0; i < list_->count(); ++i) {
        if (auto *card = qobject_cast<MemberCard *>(list_->card(i)))
            shown.push_back(card);
    }
    return shown;
}

QCoro::Task<> MembersListPage::reload()
{
    // The customers and the coach picker come back as a list.
    if (customers_ || trainerSelection_)
        setGridView(false);
    // The layout is settled before loading, so the new cards are made in the right kind. On those
    // two pages a switch to the grid therefore lasts only until the next reload.
    co_await list_->reload();
}

void MembersListPage::toggleViewMode()
{
    setGridView(!gridView_);
}

void MembersListPage::setGridView(bool grid)
{
    // A list without a column rule has never been laid out by this page, so it is set up even when
    // the requested mode equals the stored one.
    const bool changed = grid != gridView_ || list_->layoutRule().columns == nullptr;
    // Has to change before the factory is set below, because makeCard chooses the card class by
    // this flag.
    gridView_ = grid;
    // Done before the early return, so the button is right even when the layout stays as it is.
    updateLayoutIcon();
    if (!changed)
        return;
    if (grid)
        list_->setLayoutRule(PagedListLayout{&MembersListPage::gridColumns, 1.0, 8});
    else
        list_->setLayoutRule(PagedListLayout{&MembersListPage::listColumns, 3.8, 8});
    QPointer<MembersListPage> self(this);
    list_->setCardFactory([self](const User &user, QWidget *parent) -> QWidget * {
        return self ? self->makeCard(user, parent) : new QWidget(parent);
    });
}

void MembersListPage::updateLayoutIcon()
{
    // Shows the layout a tap switches to.
    layoutButton_->setIcon(themedIcon(gridView_ ? QStringLiteral("view_list") : QStringLiteral("grid_view")));
    nameIconButton(layoutButton_, gridView_ ? &S::buttonListView : &S::buttonGridView);
}

QWidget *MembersListPage::makeCard(const User &user, QWidget *parent)
{
    MemberCard *card = nullptr;
    if (gridView_) {
        card = new MemberGridCard(user, parent);
    } else {
        // Stays empty when picking a user, which leaves the card without a menu. Otherwise the
        // menu reloads the list through this callback.
        std::function<void()> onUpdate;
        if (!selectUser_) {
            QPointer<MembersListPage> self(this);
            onUpdate = [self] {
                if (self)
                    startDetached(self->reload(), "Reloading members");
            };
        }
        card = new MemberListCard(user, std::move(onUpdate), parent);
    }
    // The card is the sender, so the captured pointer is valid whenever this runs. The connection
    // ends with the page or the card, whichever goes first.
    connect(card, &MemberCard::tapped, this, [this, card] { tapMember(card->user()); });
    return card;
}

void MembersListPage::tapMember(const User &user)
{
    if (selectUser_) {
        // The user is copied into the QVariant, so the result does not depend on the card or this
        // page staying alive.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(QVariant::fromValue(user));
        return;
    }
    startDetached(openProfile(user), "Opening a member's profile");
}

// Takes the user by value, since the card it came from may be replaced while the coroutine is
// suspended.
QCoro::Task<> MembersListPage::openProfile(User user)
{
    // Taken before the first suspension; afterwards it is the only way to tell whether the page
    // still exists.
    QPointer<MembersListPage> self(this);
    dropFocus();
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Only the customers page reloads once the push has finished. The flag is copied into the
    // frame, so it can be read even if the page is gone by then.
    const bool reloadAfter = customers_;
    co_await navigator->push(pages::profilePage(user.userUsername.value_or(QString())), QStringLiteral("/profile"));
    if (self && reloadAfter)
        co_await self->reload();
}

void MembersListPage::showInviteDialog()
{
    shareText(this, invitation(customers_, globalCurrentUser.userUsername.value_or(QString())));
}

DraggableSheet *MembersListPage::openSortSheet()
{
    const S &s = S::current();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("membersSortSheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *heading = new QWidget(body);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    auto *icon = new QLabel(heading);
    icon->setPixmap(themedIcon(QStringLiteral("sort")).pixmap(24, 24));
    readAsDecoration(icon);
    headingRow->addWidget(icon);
    auto *label = new QLabel(s.dropdownOrderByLabel(), heading);
    label->setProperty(style::kRole, "titleMedium");
    headingRow->addWidget(label, 1);
    column->addWidget(heading);

    auto *box = new QComboBox(body);
    box->setObjectName(QStringLiteral("sortBox"));
    nameComboBox(box, label->text());
    leaveWheelToPage(box);
    // The key travels as item data, so the choice does not depend on the translated text or on the
    // position in the box.
    for (const auto &[key, text] : sortOptions())
        box->addItem(text, key);
    // findData gives -1 for an unknown key; the first entry is then shown, which is name ascending
    // and so agrees with the fallback in orderParams.
    box->setCurrentIndex(std::max(0, box->findData(sortKey_)));
    column->addWidget(box);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *restore = new QPushButton(s.buttonRestore(), body);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setProperty(style::kVariant, "outlined");
    auto *ok = new QPushButton(s.buttonOk(), body);
    ok->setObjectName(QStringLiteral("okButton"));
    for (QPushButton *button : {restore, ok}) {
        button->setCursor(Qt::PointingHandCursor);
        // Expanding width and equal stretch let the two buttons share the row.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    column->addStretch(1);

    DraggableSheet *sheet = openTitledSheet(this, &S::buttonFilter, body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    QPointer<MembersListPage> self(this);
    QPointer<DraggableSheet> guard(sheet);
    // A choice takes effect at the next load.
    connect(box, &QComboBox::activated, body, [self, box](int index) {
        // Written straight into the page, not held back for the OK button: closing the sheet
        // another way keeps the choice, and a later search or refresh then uses it.
        if (self && index >= 0)
            self->sortKey_ = box->itemData(index).toString();
    });
    // Both buttons end here. Sheet and page are tested separately because either can be gone
    // without the other, and the page is not touched until its own test has passed.
    const auto finish = [self, guard](bool restoreDefault) {
        if (guard)
            guard->dismiss();
        dropFocus();
        if (!self)
            return;
        // Set before the reload, which reads it. The box is not updated because the sheet is
        // closing; the next sheet starts from sortKey_ again.
        if (restoreDefault)
            self->sortKey_ = QStringLiteral("name_asc");
        // OK reloads even when the choice is unchanged.
        startDetached(self->reload(), "Sorting members");
    };
    connect(restore, &QPushButton::clicked, body, [finish] { finish(true); });
    connect(ok, &QPushButton::clicked, body, [finish] { finish(false); });
    return sheet;
}

} // namespace trevalo
