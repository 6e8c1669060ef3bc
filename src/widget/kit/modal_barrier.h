#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QWidget>

class QDialog;
class QWindow;

namespace trevalo {

// The dimmed layer under a dialog, over the window it belongs to. It keeps
// the input away from that window and from the other windows open beneath
// the dialog (the dialog itself is not modal to the toolkit, whose blocked
// windows drop every click unseen), and a click there is a tap outside:
// it calls outsideTap. Whatever else reaches those windows gives the
// activation back to the dialog.
class ModalBarrier : public QWidget {
    Q_OBJECT
public:
    ModalBarrier(QWidget *host, QDialog *dialog, std::function<void()> outsideTap);
    ~ModalBarrier() override;

    // Stops blocking at once (the widget itself may be deleted later).
    void release();
    bool blocks(const QWindow *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWindow *window);
    void giveBackActivation();

    QPointer<QDialog> dialog_;
    std::function<void()> outsideTap_;
    QList<QPointer<QWindow>> blocked_;
    QPointer<QWindow> pressedIn_;
    bool activating_ = false;
};

} // namespace trevalo
