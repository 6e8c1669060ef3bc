#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>

namespace trevalo {

// The frame's message area: an overlay along the foot of its window that
// shows one snack message at a time, each for three seconds or until its
// close button is pressed; messages asked for meanwhile wait their turn.
// showCustomSnackBar reaches it through scaffoldMessengerKey.
class ScaffoldMessenger : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDisplayTime{3000};

    explicit ScaffoldMessenger(QWidget *window);

    void showSnackBar(const QString &message);
    // Hides the message on screen; the next one, if any, follows.
    void hideCurrentSnackBar();

    // The message on screen, or "" when none.
    QString currentMessage() const { return currentMessage_; }
    qsizetype waitingCount() const { return static_cast<qsizetype>(waiting_.size()); }
    QFrame *currentNotice() const { return notice_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void place();

    std::deque<QString> waiting_;
    QString currentMessage_;
    QPointer<QFrame> notice_;
    QTimer timer_;
};

// Makes showCustomSnackBar show its messages in the message area that
// scaffoldMessengerKey names; they are dropped while none is mounted.
void installSnackSink();

} // namespace trevalo
