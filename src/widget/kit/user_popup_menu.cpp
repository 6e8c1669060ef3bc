/*
 * Offers the trainer/customer actions that fit two users and carries out the one picked. The
 * constructor gets its entries from userMenuItems, and a triggered entry hands its action number
 * to select. That coroutine asks for confirmation where needed, sends the request to the backend,
 * shows the outcome and calls the host's callback. The widget may be destroyed while select waits,
 * so it works from local copies after that point.
 */
#include "widget/kit/user_popup_menu.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "styles/contrast.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/loading_dialog.h"
#include "widget/kit/popup_menu_button.h"
#include "widget/kit/reading_margins.h"


#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

namespace trevalo {

namespace {

// An unset field and an empty one count as equal in the comparisons below.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// A plus or minus sign drawn in the text colour.
QPixmap signPixmap(bool plus, const QColor &color)
{
    // The strokes run from 5 to 19, which centres the sign on 12 and leaves room for the round
    // line ends.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 12), QPointF(19, 12));
    if (plus)
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
    return pixmap;
}

// One menu row: the sign, an 8-pixel gap and the text, 48 high.
QWidget *itemRow(const UserMenuItem &item, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setFixedHeight(48);
    auto *layout = new QHBoxLayout(row);
    setReadingMargins(layout, 12, 0, 16, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(signPixmap(item.plusSign, WidgetColors::current().onSurface));
    auto *label = new QLabel(item.text, row);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

std::vector<UserMenuItem> userMenuItems(const User &viewer, const User &viewed)
{
    const S &s = S::current();
    std::vector<UserMenuItem> items;
    // A trainer gets entries just for a user who names them as trainer. The status then decides:
    // "pending" gives accept and reject, "confirmed" gives remove, and another or unset status
    // gives none. Reject and remove carry the same value, so select treats them alike and only
    // their labels differ.
    if (viewer.isTrainer()) {
        if (text(viewed.userPersonalTrainerName) != text(viewer.userUsername))
            return items;
        const QString status = text(viewed.userStatusPersonalTrainer);
        if (status == QLatin1String("pending")) {
            items.push_back({AcceptCustomer, s.userMenuInteracionAcceptCustomer(), true});
            items.push_back({RemoveCustomer, s.userMenuInteracionRejectCustomer(), false});
        } else if (status == QLatin1String("confirmed")) {
            items.push_back({RemoveCustomer, s.userMenuInteracionRemoveCustomer(), false});
        }
        return items;
    }
    if (!viewed.isTrainer())
        return items;
    // The viewer's own status is not looked at, so the remove entry also serves to withdraw a
    // request that is still pending.
    if (text(viewer.userPersonalTrainerName) == text(viewed.userUsername))
        items.push_back({RemoveCoach, s.userMenuInteracionRemovePersonalTrainer(), false});
    else
        items.push_back({AssignCoach, s.userMenuInteracionAsignPersonalTrainer(), true});
    return items;
}

QColor memberCardIconColor()
{
    // A member card is tinted with the secondary colour, or with the
    // tertiary one while a request waits.
    const ColorScheme &s = currentTheme().scheme;
    // A theme without a tertiary colour falls back to the secondary one.
    const QColor tertiary = s.tertiary.isValid() ? s.tertiary : s.secondary;
    // The tints are translucent, so each is first laid over the surface to get the colour the icon
    // is really seen against.
    return readableOn(s.secondary,
                      {seenOver(colorWithOpacity(s.secondary, 0.05), s.surface),
                       seenOver(colorWithOpacity(tertiary, 0.5), s.surface)},
                      kIconContrast);
}

UserPopupMenu::UserPopupMenu(User user, bool fromProfilePage, std::function<void()> onUpdate, QWidget *parent)
    : QWidget(parent), user_(std::move(user)), fromProfilePage_(fromProfilePage), onUpdate_(std::move(onUpdate))
{
    setObjectName(QStringLiteral("userPopupMenu"));
    // The entries are worked out once, against the user signed in at this moment; a later change
    // of either user needs a new menu.
    const std::vector<UserMenuItem> items = userMenuItems(globalCurrentUser, user_);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (items.empty())
        return;

    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("userPopupMenuButton"));
    button_->setAutoRaise(true);
    // A press opens the menu directly. The style sheet line removes the arrow Qt would add beside
    // the dots.
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    const QColor iconColor = fromProfilePage_ ? WidgetColors::current().onSurface : memberCardIconColor();
    button_->setProperty("iconColor", iconColor);
    QPixmap dots(24, 24);
    dots.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter painter(&dots);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(iconColor);
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QPointF(12, 5 + 7 * i), 2, 2);
    }
    button_->setIcon(QIcon(dots));
    nameIconButton(button_, &S::buttonMoreOptions);
    button_->setIconSize(QSize(24, 24));

    auto *menu = new QMenu(button_);
    for (const UserMenuItem &item : items) {
        auto *action = new QWidgetAction(menu);
        action->setText(item.text);
        // The action number travels as the entry's data and is read back in the triggered handler
        // below.
        action->setData(item.value);
        // The action takes ownership of the row widget.
        action->setDefaultWidget(itemRow(item, menu));
        menu->addAction(action);
    }
    // A signal handler cannot await, so the coroutine is started detached.
    connect(menu, &QMenu::triggered, this,
            [this](QAction *action) { startDetached(select(action->data().toInt()), "user menu action"); });
    // setMenu does not take ownership; the menu is freed as a child of the button.
    button_->setMenu(menu);
    showMenuCurrentEntry(menu, button_);
    layout->addWidget(button_);
}

// Resolves to true only when the dialog closes as accepted; cancelling or closing it in another
// way counts as a refusal.
QCoro::Task<bool> UserPopupMenu::confirmAssignCoach()
{
    const S &s = S::current();
    QPointer<AppDialog> dialog = new AppDialog(this, s.buttonConfirm());
    dialog->setObjectName(QStringLiteral("assignCoachDialog"));
    dialog->setMaximumDialogWidth(800);
    dialog->addMessage(s.dialogInfoUserPersonalTrainer(), true);
    auto *row = new QWidget(dialog);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *cancel = new QPushButton(s.buttonCancel(), row);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty(style::kVariant, "outlined");
    auto *confirm = new QPushButton(s.buttonConfirm(), row);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    for (QPushButton *b : {cancel, confirm})
        layout->addWidget(b, 1);
    dialog->setDefaultButton(confirm);
    AppDialog *d = dialog;
    // The dialog is the context object of both connections, so they end with it and the captured
    // pointer is not used afterwards.
    connect(cancel, &QPushButton::clicked, d, [d] { d->done(QDialog::Rejected); });
    connect(confirm, &QPushButton::clicked, d, [d] { d->done(QDialog::Accepted); });
    dialog->addContent(row);
    // open() returns at once, and the coroutine is suspended on the next line until the dialog has
    // closed.
    dialog->open();
    const int result = co_await dialogClosed(d);
    co_return result == QDialog::Accepted;
}

// A value outside the four actions sends no request and shows no message, but still runs the
// callback.
QCoro::Task<> UserPopupMenu::select(int value)
{
    // The host may rebuild (and delete) this menu while a request runs, so
    // everything needed afterwards is copied first.
    const QString name = text(user_.userUsername);
    const std::function<void()> onUpdate = onUpdate_;
    QPointer<QWidget> context = this;
    const S &s = S::current();

    // Only assigning a coach asks first; the other actions go straight to their request.
    bool confirmed = true;
    if (value == AssignCoach)
        confirmed = co_await confirmAssignCoach();
    if (!confirmed) {
        // A refusal still notifies the host, though nothing was sent.
        if (onUpdate)
            onUpdate();
        co_return;
    }

    QString message;
    // The range check relies on the action numbers being consecutive. Within it, the default
    // branches of both switches stand for RemoveCoach alone, so a new action needs a case of its
    // own in each.
    if (value >= AcceptCustomer && value <= RemoveCoach) {
        QString ok;
        QString error;
        switch (value) {
        case AcceptCustomer:
            ok = s.userCustomerConfirmOkSnack();
            error = s.userCustomerConfirmErrorSnack();
            break;
        case RemoveCustomer:
            ok = s.userCustomerRejectOkSnack();
            error = s.userCustomerRejectErrorSnack();
            break;
        case AssignCoach:
            ok = s.userTrainerRequestOkSnack();
            error = s.userTrainerRequestErrorSnack();
            break;
        default:
            ok = s.userTrainerRemoveOkSnack();
            error = s.userTrainerRemoveErrorSnack();
            break;
        }
        bool done = false;
        {
            // Closed when this block is left, also when the call throws.
            LoadingDialogGuard progress = loadingDialog(context);
            WordpressConnection client(backendBaseUrl());
            try {
                switch (value) {
                case AcceptCustomer:
                    done = co_await client.wpConfirmCustomer(name);
                    break;
                case RemoveCustomer:
                    done = co_await client.wpRemoveCustomer(name);
                    break;
                case AssignCoach:
                    done = co_await client.wpUpdatePersonalTrainer(name);
                    break;
                default:
                    // Ending the relation uses the same call as assigning a coach, with "0" in
                    // place of the name.
                    done = co_await client.wpUpdatePersonalTrainer(QStringLiteral("0"));
                    break;
                }
            } catch (const std::exception &e) {
                // An exception ends up like a call that returned false: the user sees the error
                // text and the callback still runs.
                qWarning("user menu action failed: %s", e.what());
                done = false;
            }
        }
        // Chosen after the block above, so the progress dialog is released before the message
        // shows.
        message = done ? ok : error;
    }

    if (!message.isEmpty())
        showCustomSnackBar(message);
    // Runs after failures too, and comes last because the host may delete this menu in it.
    if (onUpdate)
        onUpdate();
}

} // namespace trevalo
