#pragma once

#include "model/json.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;

namespace trevalo {

class SchemeText;

// One notification as the server sent it; "read_status" "1" means read.
struct NotificationItem {
    QString id;
    QString title;
    QString message;
    QString date;
    QString readStatus;

    bool isRead() const { return readStatus == QLatin1String("1"); }
    // The id when it is a positive whole number; none otherwise (such an
    // id must never be sent: 0 stands for every notification).
    std::optional<qint64> markableId() const;

    // Reads the keys the page shows; a value of another type counts as empty.
    static NotificationItem fromJson(const Json &object);
};

using NotificationRef = std::shared_ptr<NotificationItem>;

// A notification's row: the bold title and, while unread and markable, a
// check button at its end; a click on the title opens and closes the
// message and the date below it. Opening does not mark it read.
class NotificationCard : public QFrame {
    Q_OBJECT
public:
    NotificationCard(NotificationRef item, std::function<void(qint64 id)> onMark, QWidget *parent = nullptr);

    const NotificationRef &item() const { return item_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QToolButton *markButton() const { return mark_; }
    QToolButton *expandButton() const { return arrow_; }
    // Shows the item's read state again.
    void updateState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NotificationRef item_;
    QWidget *header_;
    QToolButton *arrow_;
    QToolButton *mark_;
    QWidget *details_;
    bool expanded_ = false;
};

} // namespace trevalo
