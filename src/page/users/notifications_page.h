#pragma once

#include "page/users/notification_card.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/paged_list.h"

#include <QPointer>

#include <memory>

#include <QCoro/QCoroTask>

class QToolButton;

namespace trevalo {

// The signed-in user's notifications, 20 to a page: read each one, mark one
// or all of them read, delete them all. Marks and deletes go to the backend
// at once; the page hands nothing back.
class NotificationsPage : public PageScaffold {
    Q_OBJECT
public:
    using List = PagedList<NotificationRef>;

    explicit NotificationsPage(QWidget *parent = nullptr);
    ~NotificationsPage() override;

    List *list() const { return list_; }
    bool isProcessing() const { return isProcessing_; }
    bool areAllNotificationsRead() const;
    QToolButton *markAllButton() const { return markAll_; }
    QToolButton *deleteAllButton() const { return deleteAll_; }
    // The layer that covers the page while a mark or delete runs.
    QWidget *processingLayer() const { return layer_; }
    // The question on screen (mark all or delete all), if any.
    AppDialog *question() const { return question_; }
    NotificationCard *cardAt(int index) const;

    // Page 1 again; also F5, the reload button and the end of a delete.
    QCoro::Task<> fetchNotifications();
    // One notification by its id, or all of them for the id 0.
    QCoro::Task<> markNotificationAsRead(qint64 id);
    QCoro::Task<> deleteAllNotifications();
    // Open the questions of the title-bar buttons.
    void askMarkAll();
    void askDeleteAll();

Q_SIGNALS:
    // A mark or delete has ended (its message shown, the layer gone).
    void processed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NotificationsPage(std::shared_ptr<QString> total, QWidget *parent);
    QCoro::Task<> ask(QString text, bool deleteAll);
    void setProcessing(bool processing);
    void updateActions();

    // The total of the last page 1 shown, as the title shows it.
    std::shared_ptr<QString> total_;
    List *list_;
    QToolButton *markAll_;
    QToolButton *deleteAll_;
    QWidget *layer_;
    QPointer<AppDialog> question_;
    bool isProcessing_ = false;
};

} // namespace trevalo
