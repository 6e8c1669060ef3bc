/*
 * Queues messages and shows them one at a time over the foot of a window. showSnackBar shows a
 * message at once only when none is up; the timer and the close button both end in
 * hideCurrentSnackBar, which removes the notice and lets showNext take the next one or hide the
 * area. A set notice_ is the sign that a message is on screen.
 */
#include "widget/kit/custom_snack_bar.h"

#include "controller/post_services.h"
#include "routes/app_keys.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/announce.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/reading_margins.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {
// The close icon keeps the schemes' orange in both themes.
const QColor kCloseColor = QColor::fromRgba(0xFFEF6C00);
} // namespace

ScaffoldMessenger::ScaffoldMessenger(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("scaffoldMessenger"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kDisplayTime);
    connect(&timer_, &QTimer::timeout, this, &ScaffoldMessenger::hideCurrentSnackBar);
    // place() sets the geometry by hand, so the window's resizes have to be watched to keep the
    // area at its foot.
    window->installEventFilter(this);
    hide();
}

void ScaffoldMessenger::showSnackBar(const QString &message)
{
    waiting_.push_back(message);
    if (!notice_)
        showNext();
}

void ScaffoldMessenger::hideCurrentSnackBar()
{
    // A press on the close button can come before the timeout; without this the timer would still
    // fire after the last message has gone.
    timer_.stop();
    if (notice_) {
        // A hidden widget takes no room in the layout, so the next notice is measured alone even
        // though this one still exists.
        notice_->hide();
        // The call may come from the close button's own signal, so the notice must outlive it. The
        // pointer is cleared by hand because it would stay set until the deletion, and
        // showSnackBar would only queue.
        notice_->deleteLater();
        notice_.clear();
    }
    currentMessage_.clear();
    showNext();
}

void ScaffoldMessenger::showNext()
{
    if (waiting_.empty()) {
        hide();
        return;
    }
    currentMessage_ = waiting_.front();
    waiting_.pop_front();

    auto *notice = new QFrame(this);
    notice->setObjectName(QStringLiteral("snackBar"));
    notice->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(notice);
    setReadingMargins(row, 16, 10, 8, 10);
    row->setSpacing(8);

    auto *text = new QLabel(currentMessage_, notice);
    text->setObjectName(QStringLiteral("snackBarText"));
    // Markup in a message is shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Read out as it appears.
    markAsAlert(text);
    row->addWidget(text, 1);

    auto *close = new QToolButton(notice);
    close->setObjectName(QStringLiteral("snackBarClose"));
    close->setIcon(coloredIcon(QStringLiteral("close"), kCloseColor));
    close->setIconSize(QSize(30, 30));
    close->setCursor(Qt::PointingHandCursor);
    nameIconButton(close, &S::buttonClose);
    connect(close, &QToolButton::clicked, this, &ScaffoldMessenger::hideCurrentSnackBar);
    row->addWidget(close, 0, Qt::AlignVCenter);

    auto *shadow = new QGraphicsDropShadowEffect(notice);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, -2);
    shadow->setColor(currentTheme().scheme.shadow);
    notice->setGraphicsEffect(shadow);

    // The notice has to be in the layout before place() measures the height.
    layout()->addWidget(notice);
    notice_ = notice;
    place();
    show();
    raise();
    timer_.start();
}

void ScaffoldMessenger::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const int width = window->width();
    // The text wraps, so a narrower window needs a taller area; the top edge moves up while the
    // bottom stays at the window's foot.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry(0, window->height() - height, width, height);
}

bool ScaffoldMessenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && notice_)
        place();
    return QWidget::eventFilter(watched, event);
}

void installSnackSink()
{
    setSnackSink([](const QString &message) {
        // The key is asked at each message, so the sink can be installed before an area exists.
        if (ScaffoldMessenger *area = scaffoldMessengerKey().currentState())
            area->showSnackBar(message);
    });
}

} // namespace trevalo
