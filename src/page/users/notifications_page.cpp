/*
 * Shows a user's notifications in a paged list and lets them be marked read or deleted on the
 * backend. The list fetches pages through a coroutine and makes a card for each item; the cards
 * share the items, so a mark changes the item first and then refreshes the cards. Marks and
 * deletes run under isProcessing_, which shows a covering layer and turns away a second request.
 * The title-bar buttons go through ask, which waits for the dialog before starting the work.
 * Coroutines that use the page after waiting check a QPointer first, because the page may be gone.
 */
#include "page/users/notifications_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


#include <exception>

namespace trevalo {

namespace {

constexpr int kListMaxWidth = 800;

// A whole number sent as a number or as its decimal text.
std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        // " 12 " gives 12, while "3.5", "abc" and an empty text give none.
        bool ok = false;
        const qint64 number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// Covers the whole page, title bar included, and swallows every press.
class ProcessingLayer : public QWidget {
public:
    explicit ProcessingLayer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("processingLayer"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new CircularProgress(this), 0, Qt::AlignCenter);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colorWithOpacity(currentTheme().scheme.outline, 0.5));
    }
    bool event(QEvent *event) override
    {
        // An accepted event goes no further; left to QWidget, a mouse press would pass on to the
        // page below.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};

} // namespace

// The total lives in a shared string because the title callback goes to the base class before
// total_ exists; both then point to the same text.
NotificationsPage::NotificationsPage(QWidget *parent) : NotificationsPage(std::make_shared<QString>(), parent) {}

NotificationsPage::NotificationsPage(std::shared_ptr<QString> total, QWidget *parent)
    : PageScaffold(
          [total] {
              // An empty total, as before the first page arrives, shows the label alone; a total
              // of "12" adds "(12)" after it.
              const QString label = S::current().notificationsLabel() + u' ';
              return total->isEmpty() ? label : label + u'(' + *total + u')';
          },
          new QWidget, parent),
      total_(std::move(total))
{
    setObjectName(QStringLiteral("notificationsPage"));

    List::Fetch fetch = [](int page) -> QCoro::Task<List::Page> {
        WordpressConnection client(backendBaseUrl());
        NotificationPage reply;
        try {
            reply = co_await client.wpGetNotifications(page);
        } catch (const std::exception &) {
            // The message is shown here and the error then passed on, so that the list learns the
            // page failed.
            showCustomSnackBar(S::current().messageLoadDataError());
            throw;
        }
        List::Page result;
        for (const Json &object : reply.notifications)
            result.items.push_back(std::make_shared<NotificationItem>(NotificationItem::fromJson(object)));
        // Page 1 of 3 has more and page 3 of 3 has none. When neither number can be read, 1 < 0 is
        // false and paging stops.
        const qint64 shownPage = wholeNumber(reply.page).value_or(1);
        const qint64 totalPages = wholeNumber(reply.totalPages).value_or(0);
        result.hasMore = shownPage < totalPages;
        // Only the first page tells the total.
        if (page == 1)
            result.total = wholeNumber(reply.total).value_or(0);
        co_return result;
    };
    QPointer<NotificationsPage> self(this);
    List::CardFactory cards = [self](const NotificationRef &item, QWidget *parent) -> QWidget * {
        // The card only reports the id; the request belongs to the page, which may be gone or busy
        // by the time of the click.
        return new NotificationCard(item, [self](qint64 id) {
            if (self && !self->isProcessing_)
                startDetached(self->markNotificationAsRead(id), "Marking a notification");
        }, parent);
    };
    PagedListCore::Options options;
    options.nearEndPx = 200;
    // A failed reload keeps what was shown.
    options.emptyOnFirstPageFailure = false;
    options.emptyText = [] { return S::current().notificationsEmptyText(); };
    options.emptyTextPx = 20;
    options.spinnerOnlyWhileLoadingMore = true;
    list_ = new List(std::move(fetch), std::move(cards), PagedListLayout{}, std::move(options), body());
    list_->setObjectName(QStringLiteral("notificationsList"));
    list_->setMaximumWidth(kListMaxWidth);
    auto *column = new QHBoxLayout(body());
    column->setContentsMargins(8, 8, 8, 0);
    column->addWidget(list_, 1);

    markAll_ = titleBarButton(QStringLiteral("mark_email_read"), QStringLiteral("markAllButton"), &S::buttonMarkAllRead, this);
    markAll_->setIconSize(QSize(30, 30));
    connect(markAll_, &QToolButton::clicked, this, &NotificationsPage::askMarkAll);
    addAction(markAll_);
    deleteAll_ = titleBarButton(QStringLiteral("delete"), QStringLiteral("deleteAllButton"), &S::buttonDeleteAll, this);
    deleteAll_->setIconSize(QSize(30, 30));
    connect(deleteAll_, &QToolButton::clicked, this, &NotificationsPage::askDeleteAll);
    addAction(deleteAll_);
    list_->addReloadAction(this, [self] {
        if (self)
            startDetached(self->fetchNotifications(), "Loading notifications");
    });

    connect(list_, &PagedListCore::pageShown, this, [this] {
        // Later pages bring no total, so the title keeps the one from page 1. It is set before
        // updateTitle because the title callback reads it.
        if (!list_->isLoadingMore())
            *total_ = QString::number(list_->total());
        updateTitle();
        updateActions();
    });
    connect(list_, &PagedListCore::loadingChanged, this, &NotificationsPage::updateActions);

    layer_ = new ProcessingLayer(this);
    updateActions();
    // Started last, when the list, the buttons, the signals and the layer are all in place.
    startDetached(fetchNotifications(), "Loading notifications");
}

NotificationsPage::~NotificationsPage() = default;

NotificationCard *NotificationsPage::cardAt(int index) const
{
    // Null when the list gives no widget or one that is no NotificationCard, so callers check the
    // result.
    return qobject_cast<NotificationCard *>(list_->card(index));
}

// An empty list counts as all read, which also hides the mark-all button.
bool NotificationsPage::areAllNotificationsRead() const
{
    for (const NotificationRef &item : list_->items()) {
        if (!item->isRead())
            return false;
    }
    return true;
}

void NotificationsPage::updateActions()
{
    markAll_->setVisible(!areAllNotificationsRead());
    deleteAll_->setVisible(!list_->items().empty());
}

QCoro::Task<> NotificationsPage::fetchNotifications()
{
    co_await list_->reload();
}

void NotificationsPage::setProcessing(bool processing)
{
    isProcessing_ = processing;
    layer_->setGeometry(rect());
    layer_->setVisible(processing);
    // Puts the layer over the page's other child widgets; one stacked above it would still take
    // clicks.
    if (processing)
        layer_->raise();
}

void NotificationsPage::resizeEvent(QResizeEvent *event)
{
    PageScaffold::resizeEvent(event);
    layer_->setGeometry(rect());
}

QCoro::Task<> NotificationsPage::markNotificationAsRead(qint64 id)
{
    // A negative id is dropped, while 0 goes on and means all of them.
    if (isProcessing_ || id < 0)
        co_return;
    QPointer<NotificationsPage> self(this);
    setProcessing(true);
    // Stays false when the request throws, so an exception and a refusal from the backend end in
    // the same message.
    bool ok = false;
    try {
        WordpressConnection client(backendBaseUrl());
        ok = co_await client.wpMarkNotificationAsRead(id);
    } catch (const std::exception &e) {
        qWarning("Marking notifications failed: %s", e.what());
    }
    // The page may have been closed while the request ran; only past this check can its members be
    // used again.
    if (!self)
        co_return;
    const S &s = S::current();
    if (!ok) {
        showCustomSnackBar(s.notificationMarkReadedError());
    } else if (id == 0) {
        for (const NotificationRef &item : list_->items())
            item->readStatus = QStringLiteral("1");
        showCustomSnackBar(s.notificationsAllMarkReaded());
    } else {
        const QString wanted = QString::number(id);
        for (const NotificationRef &item : list_->items()) {
            if (item->id == wanted) {
                item->readStatus = QStringLiteral("1");
                break;
            }
        }
        showCustomSnackBar(s.notificationMarkReaded());
    }
    for (int i = 0; i < list_->count(); ++i) {
        if (NotificationCard *card = cardAt(i))
            card->updateState();
    }
    updateActions();
    // The processing state ends before the signal, so a receiver may start the next request at
    // once.
    setProcessing(false);
    Q_EMIT processed();
}

QCoro::Task<> NotificationsPage::deleteAllNotifications()
{
    if (isProcessing_)
        co_return;
    QPointer<NotificationsPage> self(this);
    setProcessing(true);
    bool ok = false;
    try {
        WordpressConnection client(backendBaseUrl());
        ok = co_await client.wpDeleteNotifications();
    } catch (const std::exception &e) {
        qWarning("Deleting notifications failed: %s", e.what());
    }
    if (!self)
        co_return;
    const S &s = S::current();
    showCustomSnackBar(ok ? s.notificationsDeletedOk() : s.notificationsDeletedError());
    setProcessing(false);
    Q_EMIT processed();
    // Reloads after a failure as well, so that the list shows what the backend still holds.
    startDetached(fetchNotifications(), "Loading notifications");
}

void NotificationsPage::askMarkAll()
{
    startDetached(ask(S::current().notificationMarkAllAsk(), false), "Marking all notifications");
}

void NotificationsPage::askDeleteAll()
{
    startDetached(ask(S::current().notificationDeleteAllAsk(), true), "Deleting notifications");
}

QCoro::Task<> NotificationsPage::ask(QString text, bool deleteAll)
{
    // One question at a time, and none while a request runs.
    if (question_ || isProcessing_)
        co_return;
    QPointer<NotificationsPage> self(this);
    const S &s = S::current();
    auto *dialog = new AppDialog(this, s.dialogWarningTitle());
    dialog->setObjectName(deleteAll ? QStringLiteral("deleteAllQuestion") : QStringLiteral("markAllQuestion"));
    dialog->addMessage(text, false);
    dialog->addButtonRow({AppDialog::RowButton{s.buttonCancel(), "outlined", QDialog::Rejected},
                          AppDialog::RowButton{s.buttonConfirm(), nullptr, QDialog::Accepted}});
    // Set before the dialog opens, so that a second call finds it and returns above.
    question_ = dialog;
    dialog->open();
    const int result = co_await dialogClosed(dialog, this);
    if (!self)
        co_return;
    // The dialog goes away later; it is no question any more.
    question_ = nullptr;
    if (result != QDialog::Accepted)
        co_return;
    // Both calls check isProcessing_ again, since other work could have begun while the dialog was
    // open.
    if (deleteAll)
        co_await deleteAllNotifications();
    else
        co_await markNotificationAsRead(0);
}

} // namespace trevalo
