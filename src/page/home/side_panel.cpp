/*
 * Lays a darkened layer over the shell and slides a settings panel in from its right edge. The
 * constructor builds the rows, open() fixes the width and starts the animation, and place() turns
 * its progress into the panel's position and the strength of the dimming. Close button, Escape and
 * a press beside the panel all end in close(), which also deletes the layer, so an instance serves
 * one opening. While it shows, Tab stays within the panel. The rows act on the shell, not on the
 * panel; signing out and exiting ask in a dialog first.
 */
#include "page/home/side_panel.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/platform.h"
#include "generated/l10n.h"
#include "page/home/shell_widgets.h"
#include "page/users/faq_page.h"
#include "page/users/user_settings_general.h"
#include "page/users/user_settings_account.h"
#include "page/users/user_settings_support.h"
#include "page/users/user_settings_training_plan.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "styles/focus_visibility.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/leading_icon_button.h"
#include "widget/kit/settings_row.h"
#include "widget/kit/reading_margins.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace trevalo {

// The share drops once the window is wider than 800: at 800 the panel takes 680, at 1000 it takes
// 400.
double sidePanelWidth(double windowWidth)
{
    return windowWidth * (windowWidth > 800 ? 0.4 : 0.85);
}

namespace {

// The page comes without a parent. It goes to the navigator, and where there is none it is deleted
// here, as nothing else would own it.
void pushPage(QWidget *context, QWidget *page)
{
    if (Navigator *navigator = Navigator::of(context))
        startDetached(navigator->push(page), "Opening a settings page");
    else
        delete page;
}

} // namespace

// list_ starts without a parent and belongs to the scroll area once that takes it as its widget.
SidePanel::SidePanel(QWidget *shell)
    : QWidget(shell), panel_(new ColoredBar([] { return currentTheme().scheme.surface; }, this)), list_(new QWidget),
      slide_(new QVariantAnimation(this)), focusReturn_(shell)
{
    setObjectName(QStringLiteral("sidePanelLayer"));
    setAttribute(Qt::WA_StyledBackground, false);
    // It holds the keys only while nothing in the panel can.
    setFocusPolicy(Qt::ClickFocus);
    panel_->setObjectName(QStringLiteral("sidePanel"));
    // Enter opens the focused row, as Space does.
    new EnterPressesButtons(panel_);
    auto *shadow = new QGraphicsDropShadowEffect(panel_);
    shadow->setBlurRadius(24);
    shadow->setOffset(-4, 0);
    shadow->setColor(QColor(0, 0, 0, 90));
    panel_->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new ColoredBar([] { return currentTheme().scheme.primary; }, panel_);
    header->setObjectName(QStringLiteral("sidePanelHeader"));
    header->setProperty(kPrimaryBar, true);
    header->setFixedHeight(60);
    auto *headerRow = new QHBoxLayout(header);
    setReadingMargins(headerRow, 16, 0, 8, 0);
    auto *name = new SchemeText(currentUserName(), SchemeText::Style{18, true, Qt::AlignLeft, false,
                                                                       [](const WidgetColors &c) { return c.primaryFixed; }},
                                header);
    name->setObjectName(QStringLiteral("sidePanelUserName"));
    headerRow->addWidget(name, 1);
    auto *closeButton = new QToolButton(header);
    closeButton->setObjectName(QStringLiteral("sidePanelClose"));
    closeButton->setIcon(themedIcon(QStringLiteral("close"), [] { return currentTheme().scheme.primaryFixed; }));
    closeButton->setIconSize(QSize(24, 24));
    nameIconButton(closeButton, &S::buttonClose);
    connect(closeButton, &QToolButton::clicked, this, &SidePanel::close);
    headerRow->addWidget(closeButton);
    column->addWidget(header);

    auto *scroll = new QScrollArea(panel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The layout has to be on list_ before setWidget(), or the list would not show. addEntry()
    // later reaches it through list_->layout(), so the order of the calls below is the order of
    // the rows.
    auto *entries = new QVBoxLayout(list_);
    entries->setContentsMargins(8, 8, 8, 8);
    entries->setSpacing(2);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    entries->addWidget(rowSettingsAppAndVersion(shell, list_));
    entries->addSpacing(8);
    // The actions hold the shell weakly, so one that runs after the shell is gone sees null
    // instead of a dangling pointer. None of them closes the panel.
    QPointer<QWidget> context = shell;
    addEntry(QStringLiteral("panelProfile"), QStringLiteral("visibility"), &S::showMyProfile, [context] {
        if (Navigator *navigator = Navigator::of(context))
            startDetached(navigator->pushNamed(QStringLiteral("/profile")), "Opening the profile");
    });
    addEntry(QStringLiteral("panelGeneral"), QStringLiteral("settings_phone"), &S::guidedConfigurationInformationSettingsApp,
             [context] { pushPage(context, new UserSettingsGeneral); });
    addEntry(QStringLiteral("panelAccount"), QStringLiteral("person"), &S::userSectionAccount,
             [context] { pushPage(context, new UserSettingsAccount); });
    addEntry(QStringLiteral("panelPlan"), QStringLiteral("calendar_note"), &S::guidedConfigurationInformationGoals,
             [context] { pushPage(context, new UserSettingsTrainingPlan); });
    addEntry(QStringLiteral("panelFaq"), QStringLiteral("help"), &S::userSectionFAQs,
             [context] { pushPage(context, new FAQPage); });
    addEntry(QStringLiteral("panelContact"), QStringLiteral("support_agent"), &S::userSectionSupport,
             [context] { pushPage(context, new UserSettingsSupport); });
    auto *divider = new QFrame(list_);
    divider->setFrameShape(QFrame::HLine);
    entries->addSpacing(4);
    entries->addWidget(divider);
    entries->addSpacing(4);
    addEntry(QStringLiteral("panelSignOut"), QStringLiteral("logout"), &S::userSectionSessionClose,
             [context] { startDetached(askToSignOut(context), "Signing out"); });
    addEntry(QStringLiteral("panelExit"), QStringLiteral("exit_app"), &S::dialogCloseAppTitle,
             [context] { startDetached(askToExit(context), "Exit question"); });
    // Added last, it takes up the spare height and keeps the rows together at the top.
    entries->addStretch(1);

    slide_->setDuration(300);
    slide_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { place(value.toDouble()); });
}

// The text comes as a pointer to a member function of S, not as a string, and is kept with its
// button, so changeEvent() can ask for it again in a new language.
void SidePanel::addEntry(const QString &objectName, const QString &icon, Text text, std::function<void()> action)
{
    auto *button = new LeadingIconButton((S::current().*text)(), list_);
    entryTexts_.push_back({button, text});
    button->setObjectName(objectName);
    button->setProperty(style::kVariant, "text");
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(QStringLiteral("padding: 10px 12px;"));
    connect(button, &QPushButton::clicked, this, std::move(action));
    list_->layout()->addWidget(button);
}

void SidePanel::open()
{
    const QWidget *top = window();
    // Set before the geometry, since a resize runs place(), which reads it. Later resizes do not
    // work it out again.
    width_ = sidePanelWidth(top ? top->width() : width());
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // Focus is given after show(), as a hidden widget cannot take it. If nothing in the panel
    // accepts it the layer does, so that Escape still arrives here.
    if (!focusFirstIn(panel_))
        setFocus();
    slide_->stop();
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    // Puts the panel outside the right edge before the first step of the animation, so it does not
    // flash at an old position.
    place(0.0);
    slide_->start();
}

void SidePanel::close()
{
    slide_->stop();
    // Hidden before the focus is restored, because hiding a widget that holds the focus moves it
    // elsewhere and would undo the restoring.
    hide();
    focusReturn_.restore();
    Q_EMIT closed();
    // Deferred, because close() runs inside the layer's own event handlers and the close button's
    // click. Receivers of closed() still find the object alive.
    deleteLater();
}

// An opener that is hidden, or lies inside this layer, does not count.
bool SidePanel::hasOpener() const
{
    const QWidget *opener = focusReturn_.opener();
    return opener && opener->isVisible() && !isAncestorOf(opener);
}

bool SidePanel::focusNextPrevChild(bool next)
{
    // The shell behind stays out of reach.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    if (!cycleFocusWithin(panel_, next))
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True tells Qt that the focus has been dealt with, even when only the layer could take it;
    // false would let it look further in the shell.
    return true;
}

void SidePanel::place(double progress)
{
    progress_ = progress;
    // The width of the opening, but never wider than a window made narrower since.
    const int w = int(std::min(width_, double(width())));
    // At progress t the panel lies shifted right by its width × (1 − t).
    panel_->setGeometry(int(width() - w + w * (1.0 - progress)), 0, w, height());
    // Moving the panel repaints only what it touches, while the dimming changes over the whole
    // layer.
    update();
}

void SidePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Covers the rows made by addEntry() and nothing else; any other text in the panel has to
        // follow the language by itself.
        for (const auto &[button, text] : entryTexts_)
            button->setText((S::current().*text)());
    }
}

void SidePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dimming grows with the slide: alpha 55 half way, 110 of 255 once open.
    painter.fillRect(rect(), QColor(0, 0, 0, int(110 * progress_)));
}

void SidePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Uses the last progress, so a resize during the slide keeps the panel at the same stage.
    place(progress_);
}

void SidePanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that the panel's own widgets ignore also come up to this handler, hence the test.
    // The base class is not called, so the press does not go on to the shell.
    if (!panel_->geometry().contains(event->position().toPoint()))
        close();
}

void SidePanel::keyPressEvent(QKeyEvent *event)
{
    // Key presses ignored by the focused row come up to the layer, so Escape works from any row
    // that does not use it itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> askToSignOut(QWidget *context)
{
    // The shell may be destroyed while the dialog waits for an answer, so it is held weakly across
    // co_await.
    QPointer<QWidget> guard = context;
    const S &s = S::current();
    auto *dialog = new AppDialog(context, s.userSectionSessionClose());
    dialog->setObjectName(QStringLiteral("signOutDialog"));
    dialog->addMessage(s.dialogCloseSessionContent());
    dialog->addButtonRow({{s.actionNo(), nullptr, QDialog::Rejected}, {s.actionYes(), "outlined", QDialog::Accepted}});
    dialog->open();
    const int answer = co_await dialogClosed(dialog);
    // Anything but a clear yes, such as a dismissed dialog, leaves the user signed in.
    if (answer != QDialog::Accepted)
        co_return;
    // The user is signed out before the pages are replaced, and this happens even if no navigator
    // is found afterwards.
    logoutUser();
    // The sign-in page alone: nothing of this user stays beneath it.
    Navigator *navigator = guard ? Navigator::of(guard) : Navigator::of();
    if (navigator)
        startDetached(navigator->pushNamedAndRemoveAll(QStringLiteral("/login")), "Opening sign-in");
}

// No weak pointer is needed here, unlike in askToSignOut(): context is not used after the wait.
QCoro::Task<void> askToExit(QWidget *context)
{
    const S &s = S::current();
    auto *dialog = new AppDialog(context, s.dialogCloseAppTitle());
    dialog->setObjectName(QStringLiteral("exitDialog"));
    dialog->addMessage(s.dialogCloseAppContent());
    dialog->addButtonRow({{s.actionNo(), nullptr, QDialog::Rejected}, {s.actionYes(), "outlined", QDialog::Accepted}});
    dialog->open();
    const int answer = co_await dialogClosed(dialog);
    if (answer == QDialog::Accepted)
        platform().process->exit(0);
}

} // namespace trevalo
