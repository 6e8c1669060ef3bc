/*
 * Shows one user's profile, fetched by user name, as a stack of three views: a progress ring, an
 * error with a retry button, and the scrolled content. All loading goes through loadUserData,
 * which stores the record, works out how the viewer relates to it, rebuilds the content and lets
 * refresh choose the view from the loading and error flags. The free functions before the class
 * turn a record into access decisions and display lines. A tap in the circular menu applies the
 * access rule again, then opens a list or a denial dialog. Coming back from a list loads the
 * record anew.
 */
#include "page/users/user_profile_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/expandable_text.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/pull_to_refresh.h"
#include "widget/kit/user_popup_menu.h"
#include "widget/kit/user_spinner_menu.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace trevalo {

namespace {

constexpr int kColumnMaxWidth = 800;

// A missing value reads as "", so callers need one isEmpty test for both absent and blank.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QString sectionLabel(ProfileSection section)
{
    const S &s = S::current();
    switch (section) {
    case ProfileSection::Trainings:
        return s.trainingsSectionLabel();
    case ProfileSection::Diets:
        return s.dietSectionLabelPlural();
    case ProfileSection::Checks:
        return s.checksSectionLabel();
    }
    // The switch has no default, so a compiler can warn about a section left out; this return only
    // serves a value outside the enum.
    return {};
}

// A centred column holding one widget of at most the given width.
QWidget *centred(QWidget *inner, QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // Stretch 100 against 1 and 1 gives the inner widget nearly all the width until it reaches its
    // maximum. In a host 1200 wide, a column capped at 800 leaves 200 on each side.
    row->addWidget(inner, 100);
    row->addStretch(1);
    return host;
}

} // namespace

// A missing word comes back as "", which matches neither word tested in profileSectionAccess, so
// the section then shows a lock to everyone but the owner.
QString sectionVisibility(const User &user, ProfileSection section)
{
    switch (section) {
    case ProfileSection::Trainings:
        return text(user.userVisibilityTraining);
    case ProfileSection::Diets:
        return text(user.userVisibilityDiets);
    case ProfileSection::Checks:
        return text(user.userVisibilityChecks);
    }
    return {};
}

// Compares the stored words exactly, not their translated labels. For a confirmed coach, diets set
// to "Amigos" give visible false and opens true; checks with the same word give false for both.
SectionAccess profileSectionAccess(ProfileSection section, const QString &visibility, bool isMyProfile,
                                   bool isCoachView)
{
    SectionAccess access;
    access.visible = isMyProfile || visibility == QLatin1String("Cualquiera") ||
                     (visibility == QLatin1String("Entrenador") && isCoachView);
    // Starts from visible, so an item without a lock can be opened too. The coach's exception
    // widens only this flag and leaves the lock showing.
    access.opens = access.visible || (section != ProfileSection::Checks && isCoachView);
    return access;
}

// The link must hold from both sides: the viewed user names this trainer, and the status is
// "confirmed". The empty-name test matters because two missing names would both read "" and
// compare equal.
bool isConfirmedCoachOf(const User &viewer, const User &viewed)
{
    const QString viewerName = text(viewer.userUsername);
    return viewer.isTrainer() && !viewerName.isEmpty() && text(viewed.userPersonalTrainerName) == viewerName &&
           text(viewed.userStatusPersonalTrainer) == QLatin1String("confirmed");
}

QString profileDenialText(const User &user, ProfileSection section)
{
    const S &s = S::current();
    const QString visibility = sectionVisibility(user, section);
    // A word without a label is shown as stored.
    const QString label = mapGlobalVisibilityOptions().labelOr(visibility, visibility);
    return s.messageRecordsNoPermissions() + u'\n' +
           s.warningDialogItemSpinnerNotPermissions(isolated(text(user.userUsername)), sectionLabel(section).toLower(),
                                                    label);
}

// "05-03-1990" fits the pattern and is a real day, so its age is computed with that format.
// "31-02-1990" fits but does not exist and gives "¿?". "1990-03-05" does not fit and goes to the
// one-argument formatter.
QString profileAgeLine(const User &user)
{
    const QString sex = text(user.userSex);
    const QString birthdate = text(user.userBirthdate);
    if (sex.isEmpty() || birthdate.isEmpty())
        return {};
    // Static, so the expression is built once for all calls. It checks only the shape of the text;
    // QDate decides below whether the day exists.
    static const QRegularExpression travelling(QStringLiteral("^\\d{2}-\\d{2}-\\d{4}$"));
    const QString trimmed = birthdate.trimmed();
    QString age;
    if (!travelling.match(trimmed).hasMatch())
        age = formatAgeFromBirthday(birthdate);
    else if (QDate::fromString(trimmed, QStringLiteral("dd-MM-yyyy")).isValid())
        age = formatAgeFromBirthday(trimmed, QStringLiteral("dd-MM-yyyy"));
    else
        age = QString::fromUtf8("¿?"); // no such day

    return mapGlobalUserGenres().labelOr(sex, sex) + QStringLiteral(" | ") +
           isolated(age + u' ' + S::current().userYears());
}

QString profileSizeLine(const User &user)
{
    const QString height = text(user.userHeight);
    const QString weight = text(user.userWeight);
    // One missing value hides the whole line, so half a line is never shown.
    if (height.isEmpty() || weight.isEmpty())
        return {};
    // Any system other than the imperial one is shown in metric units.
    const QString system = text(globalCurrentUser.userUnitSystem);
    // An empty or unknown setting also ends up as "Metrico", so both label lookups below use one
    // of two fixed keys.
    const QString unitKey = system == QLatin1String("Imperial") ? system : QStringLiteral("Metrico");
    return isolated(getHeightInUserUnitSystem(height, 0) + u' ' + mapGlobalUnitHeight().labelOr(unitKey, QString())) +
           QStringLiteral(" | ") +
           isolated(getWeightInUserUnitSystem(weight, 0) + u' ' + mapGlobalUnitWeight().labelOr(unitKey, QString()));
}

// The username is copied into both arguments, not moved: their order of evaluation is not fixed,
// and a move could empty it before the other copy is made.
UserProfilePage::UserProfilePage(QString username, QWidget *parent)
    : UserProfilePage(std::make_shared<QString>(username), username, parent)
{
}

// PageScaffold receives the title callback before this class's members exist, so the lambda holds
// the shared string instead of this. Later title changes are written into that same string.
UserProfilePage::UserProfilePage(std::shared_ptr<QString> title, QString username, QWidget *parent)
    : PageScaffold([title] { return *title; }, new QWidget, parent), title_(std::move(title)),
      username_(std::move(username))
{
    setObjectName(QStringLiteral("userProfilePage"));
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(body());
    bodyLayout->addWidget(views_);

    loadingView_ = new QWidget(views_);
    loadingView_->setObjectName(QStringLiteral("profileLoading"));
    auto *loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addWidget(new CircularProgress(loadingView_), 0, Qt::AlignCenter);
    views_->addWidget(loadingView_);

    errorView_ = new QWidget(views_);
    errorView_->setObjectName(QStringLiteral("profileError"));
    auto *errorLayout = new QVBoxLayout(errorView_);
    errorLayout->addStretch(1);
    auto *errorText = new QLabel(errorView_);
    errorText->setObjectName(QStringLiteral("profileErrorText"));
    errorText->setTextFormat(Qt::PlainText);
    errorText->setWordWrap(true);
    errorText->setAlignment(Qt::AlignCenter);
    errorText->setProperty("role", "bodyLarge");
    errorLayout->addWidget(errorText);
    errorLayout->addSpacing(16);
    retry_ = new QPushButton(errorView_);
    retry_->setObjectName(QStringLiteral("retryButton"));
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, [this] { startDetached(loadUserData(), "Loading a profile"); });
    errorLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    views_->addWidget(errorView_);

    contentView_ = new QScrollArea(views_);
    contentView_->setObjectName(QStringLiteral("profileContent"));
    contentView_->setFrameShape(QFrame::NoFrame);
    contentView_->setWidgetResizable(true);
    contentView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    views_->addWidget(contentView_);

    auto *reload = titleBarButton(QStringLiteral("refresh"), QStringLiteral("reloadButton"), &S::buttonReload, this);
    connect(reload, &QToolButton::clicked, this, [this] { startDetached(loadUserData(), "Loading a profile"); });
    addAction(reload);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setObjectName(QStringLiteral("reloadShortcut"));
    // F5 acts only while the focus is on this page or one of its children.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { startDetached(loadUserData(), "Loading a profile"); });
    // Only the loaded profile can be pulled down to reload.
    new PullToRefresh(
        contentView_, [this] { startDetached(loadUserData(), "Loading a profile"); }, [this] { return isLoading_; });

    // In another language the profile is built again from the record it has.
    followLanguage(this, [this, built = false]() mutable {
        // The first call only sets the flag and refreshes. During a load nothing is rebuilt here,
        // since the finished load builds the content in the new language anyway. The user menu is
        // dropped so that refresh creates a fresh one through placeUserMenu.
        if (built && user_ && !isLoading_ && !hasError_) {
            if (userMenu_) {
                userMenu_->hide();
                userMenu_->deleteLater();
                userMenu_ = nullptr;
            }
            buildContent();
        }
        built = true;
        refresh();
    });
    // Comes last because loadUserData runs up to its first co_await at once, and its refresh uses
    // the views and the retry button.
    startDetached(loadUserData(), "Loading a profile");
}

UserProfilePage::~UserProfilePage() = default;

QCoro::Task<void> UserProfilePage::loadUserData()
{
    // The page may be destroyed while the request is awaited; after the co_await, members may be
    // touched only once this pointer has been tested.
    QPointer<UserProfilePage> self(this);
    // If loads 4 and 5 overlap, the answer to 4 finds loadSerial_ at 5 and returns, leaving the
    // flags and the record to load 5.
    const quint64 serial = ++loadSerial_;
    // A local copy, because the warning below may run after the page is gone.
    const QString username = username_;
    isLoading_ = true;
    hasError_ = false;
    refresh();

    // Declared outside the try block, so a failed request leaves it empty and still passes the
    // test for an outdated load.
    std::optional<User> loaded;
    try {
        WordpressConnection client(backendBaseUrl());
        loaded = co_await client.wpGetUser(username);
    } catch (const std::exception &e) {
        qWarning("Loading the profile of %s failed: %s", qPrintable(username), e.what());
    }
    // An older load than the newest one changes nothing.
    if (!self || serial != loadSerial_)
        co_return;

    // The previous record stays in user_; hasError_ is what keeps it from being shown or opened.
    if (!loaded) {
        hasError_ = true;
        isLoading_ = false;
        refresh();
        co_return;
    }
    user_ = std::move(*loaded);
    const QString shownName = text(user_->userUsername);
    // A blank record (no such user) is nobody's own profile.
    isMyProfile_ = !shownName.isEmpty() && shownName == currentUserName();
    if (!isMyProfile_ && globalCurrentUser.isTrainer())
        isCoachView_ = isConfirmedCoachOf(globalCurrentUser, *user_);
    // buildContent needs user_ and both relation flags settled; refresh needs isLoading_ cleared,
    // or it would keep showing the progress ring.
    isLoading_ = false;
    buildContent();
    refresh();
}

// Must follow each change of the flags. Loading takes precedence over an error. The title is the
// requested name during a load or without a record, otherwise the name in the record, even after a
// failed reload.
void UserProfilePage::refresh()
{
    if (isLoading_)
        views_->setCurrentWidget(loadingView_);
    else if (hasError_)
        views_->setCurrentWidget(errorView_);
    else
        views_->setCurrentWidget(contentView_);

    *title_ = !isLoading_ && user_ ? text(user_->userUsername) : username_;
    updateTitle();

    if (auto *errorText = errorView_->findChild<QLabel *>(QStringLiteral("profileErrorText")))
        errorText->setText(S::current().messageLoadDataError());
    retry_->setText(S::current().buttonRetry());
    placeUserMenu();
}

// Keeps the present menu while its user equals the loaded record, and replaces it otherwise. While
// loading or after an error there is no menu.
void UserProfilePage::placeUserMenu()
{
    const bool wanted = !isLoading_ && !hasError_ && user_;
    if (userMenu_ && (!wanted || userMenu_->user() != *user_)) {
        // The menu may be the one whose action asked for this load.
        userMenu_->hide();
        userMenu_->deleteLater();
        // deleteLater leaves the object alive until the event loop runs, so the pointer is cleared
        // by hand; otherwise the test below would take the old menu for a current one.
        userMenu_ = nullptr;
    }
    if (!wanted || userMenu_)
        return;
    // The menu's callback may outlive the page, so it holds a guarded pointer.
    QPointer<UserProfilePage> self(this);
    userMenu_ = new UserPopupMenu(*user_, true, [self] {
        if (self)
            startDetached(self->loadUserData(), "Loading a profile");
    }, this);
    addAction(userMenu_);
}

// Requires user_ to be set. The whole content is built anew each time, which also replaces the
// widgets behind menu_, ageLabel_ and sizeLabel_.
void UserProfilePage::buildContent()
{
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    auto *content = new QWidget;
    content_ = content;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);

    auto *column = new QWidget(content);
    column->setObjectName(QStringLiteral("profileColumn"));
    column->setMaximumWidth(kColumnMaxWidth);
    column_ = column;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(profileViewTop(column));
    profileViewBottom(column, columnLayout);
    columnLayout->addStretch(1);

    outer->addWidget(centred(column, content));
    // The scroll area takes ownership of the content. The layout has to be in place before this
    // call, or the widget would not become visible.
    contentView_->setWidget(content);
    // Only now does menu_ point to the new menu, which needs its size set without waiting for a
    // resize.
    fitMenu();
}

QWidget *UserProfilePage::profileViewTop(QWidget *parent)
{
    auto *top = new QWidget(parent);
    top->setObjectName(QStringLiteral("profileTop"));
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(avatarWidget(text(user_->userAvatar), top, text(user_->userUsername)), 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addStretch(1);
    // An empty value adds no label and returns null, so the remaining line is centred alone
    // between the two stretches.
    const auto line = [&](const QString &value, const char *name) -> ElidedLabel * {
        if (value.isEmpty())
            return nullptr;
        auto *label = new ElidedLabel(value, top);
        label->setObjectName(QLatin1String(name));
        label->setProperty("role", "bodyLarge");
        lines->addWidget(label);
        return label;
    };
    ageLabel_ = line(profileAgeLine(*user_), "profileAgeLine");
    sizeLabel_ = line(profileSizeLine(*user_), "profileSizeLine");
    lines->addStretch(1);
    row->addLayout(lines, 1);
    return top;
}

void UserProfilePage::profileViewBottom(QWidget *parent, QVBoxLayout *column)
{
    const QString description = text(user_->userDescription);
    if (!description.isEmpty()) {
        auto *expandable = new ExpandableText(description, parent);
        expandable->setObjectName(QStringLiteral("profileDescription"));
        column->addWidget(expandable);
    }

    const User &user = *user_;
    const auto item = [&](ProfileSection section, const char *icon, std::optional<qint64> count) {
        SpinnerMenuOption option;
        option.iconAsset = QStringLiteral(":/assets/fitness/%1.svg").arg(QLatin1String(icon));
        option.title = sectionLabel(section);
        option.value = QString::number(count.value_or(0));
        // Only the lock depends on this flag. The item keeps its tap handler, and openSection
        // decides by opens, which can be true behind a lock.
        option.accessible =
            profileSectionAccess(section, sectionVisibility(user, section), isMyProfile_, isCoachView_).visible;
        QPointer<UserProfilePage> self(this);
        option.onTap = [self, section] {
            if (self)
                self->openSection(section);
        };
        return option;
    };
    // The order here is the order handed to the menu and differs from that of the enum.
    std::vector<SpinnerMenuOption> options;
    options.push_back(item(ProfileSection::Diets, "food", user.userDietsCount));
    options.push_back(item(ProfileSection::Checks, "check", user.userChecksCount));
    options.push_back(item(ProfileSection::Trainings, "training", user.userTrainingsCount));
    menu_ = new UserMenuSpinner(std::move(options), parent);
    menu_->setObjectName(QStringLiteral("profileMenu"));
    column->addWidget(menu_, 0, Qt::AlignHCenter);
}

// Keeps the menu square: half the window height, limited by the page width less 32 and by
// kColumnMaxWidth. A window 900 high gives 450, cut to 368 on a page 400 wide; a window 2000 high
// on a wide page gives 1000, cut to 800.
void UserProfilePage::fitMenu()
{
    if (!menu_)
        return;
    const int windowHeight = window() ? window()->height() : height();
    int side = std::max(windowHeight / 2, 1);
    // The column spans the page less its margins; a column that was just
    // built has no width of its own yet.
    if (width() > 32)
        side = std::min(side, width() - 32);
    side = std::min(side, kColumnMaxWidth);
    menu_->setFixedSize(side, side);
}

void UserProfilePage::resizeEvent(QResizeEvent *event)
{
    PageScaffold::resizeEvent(event);
    fitMenu();
}

// Access is worked out from the current record at the moment of the tap. Taps during a load or
// after an error do nothing.
void UserProfilePage::openSection(ProfileSection section)
{
    if (!user_ || isLoading_ || hasError_)
        return;
    const SectionAccess access =
        profileSectionAccess(section, sectionVisibility(*user_, section), isMyProfile_, isCoachView_);
    if (!access.opens) {
        // An earlier denial dialog is closed first, so repeated taps do not pile dialogs up.
        if (denial_)
            denial_->close();
        denial_ = dialogNoPermisions(this, profileDenialText(*user_, section));
        return;
    }
    startDetached(openList(section), "Opening a user's list");
}

QCoro::Task<void> UserProfilePage::openList(ProfileSection section)
{
    QPointer<UserProfilePage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !user_)
        co_return;
    // A copy in the coroutine's own frame, which stays valid when a reload replaces user_ or the
    // page goes away during the push.
    const User user = *user_;
    QWidget *page = nullptr;
    QString route;
    switch (section) {
    case ProfileSection::Trainings:
        page = pages::trainingListPage(user);
        route = QStringLiteral("/trainings");
        break;
    case ProfileSection::Diets:
        page = pages::dietListPage(user);
        route = QStringLiteral("/diets");
        break;
    case ProfileSection::Checks:
        page = pages::checkListPage(user);
        route = QStringLiteral("/checks");
        break;
    }
    // Resumes when the list page has been left, by which time this page may be gone.
    co_await navigator->push(page, route);
    if (self)
        self->handlePostCardTap();
}

// The list may have changed the counts, so the record is loaded again instead of reusing the old
// one.
void UserProfilePage::handlePostCardTap()
{
    dropFocusUnlessKeyboard(this);
    startDetached(loadUserData(), "Loading a profile");
    refresh();
}

// Reads the label itself, so it reports what was put on the page, and "" when the line was left
// out.
QString UserProfilePage::ageLine() const
{
    return ageLabel_ ? ageLabel_->text() : QString();
}

QString UserProfilePage::sizeLine() const
{
    return sizeLabel_ ? sizeLabel_->text() : QString();
}

} // namespace trevalo
