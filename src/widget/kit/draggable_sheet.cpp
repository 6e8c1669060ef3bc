/*
 * Runs a modal sheet inside its window: a backdrop widget that covers the window, with a panel
 * standing at its foot. One stored fraction decides the panel's height; drags change it through an
 * event filter that also watches the window, and placePanel turns it into geometry. Backdrop
 * presses, keys, drags and the close button meet in dismiss, which tells listeners, closes and
 * returns the focus. The titled panel only asks to be closed; openTitledSheet wires it to the
 * sheet. The coroutines at the end hide the sheet while a pushed page is open and reveal it
 * afterwards.
 */
#include "widget/kit/draggable_sheet.h"

#include "generated/l10n.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "styles/focus_visibility.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/reading_margins.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

namespace {

// Caps the panel's height whatever the extent allows. With the default maximum of 0.9 it has no
// effect; an extent reaching 1.0 would still leave 5 % of the backdrop to press.
constexpr qreal kMaxPanelHeight = 0.95;

} // namespace

SheetDragHandle::SheetDragHandle(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(20);
    setCursor(Qt::OpenHandCursor);
}

// The bar is centred in the strip: at a width of 400 it covers x 180 to 220 and y 8 to 12, while
// the whole strip of 20 takes the drag.
void SheetDragHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorWithOpacity(WidgetColors::current().onSurface, 0.4));
    QRectF bar(0, 0, 40, 4);
    bar.moveCenter(QRectF(rect()).center());
    p.drawRoundedRect(bar, 2, 2);
}

SheetTitleBar::SheetTitleBar(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
    setProperty(kPrimaryBar, true);
}

void SheetTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), WidgetColors::current().primary);
}

DraggableSheet::DraggableSheet(QWidget *window, QWidget *panel, qreal maxPanelWidth, Extent extent)
    : QWidget(window), panel_(panel), maxPanelWidth_(maxPanelWidth), extent_(extent), fraction_(extent.initial),
      focusReturn_(window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // It holds the keys only while nothing in the panel can.
    setFocusPolicy(Qt::ClickFocus);
    // Makes the sheet the panel's owner, so the panel goes when the sheet is deleted.
    panel_->setParent(this);
    new EnterPressesButtons(panel_);
    // A child widget does not grow with its parent by itself; the filter sees the window's resizes
    // so that the backdrop keeps covering it.
    window->installEventFilter(this);
    setGeometry(window->rect());
    placePanel();
}

// The panel belongs to this call from the start: when null comes back it has already been deleted,
// so the caller must not touch it again.
DraggableSheet *DraggableSheet::open(QWidget *context, QWidget *panel, qreal maxPanelWidth, Extent extent)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) {
        delete panel;
        return nullptr;
    }
    auto *sheet = new DraggableSheet(window, panel, maxPanelWidth, extent);
    sheet->reveal();
    return sheet;
}

void DraggableSheet::reveal(QWidget *focus)
{
    // Showing comes first because the check below asks isVisible, which is false for children of a
    // hidden sheet.
    show();
    raise();
    if (focus && isAncestorOf(focus) && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    else if (!focusFirstIn(panel_))
        setFocus(Qt::PopupFocusReason);
}

void DraggableSheet::addDragArea(QWidget *area)
{
    area->installEventFilter(this);
}

// Runs once: a second call, for instance from a listener of dismissed, returns at the guard. The
// signal goes out before close, so listeners still find the sheet and its panel; they must not
// delete the sheet directly, as this method goes on using it. WA_DeleteOnClose defers the deletion
// to the event loop, which keeps focusReturn_ usable after close.
void DraggableSheet::dismiss()
{
    if (closing_)
        return;
    closing_ = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    Q_EMIT dismissed();
    close();
    focusReturn_.restore();
}

// In a window of 1000 by 800, a fraction of 0.9 and a maximum width of 600 give a panel of 600 by
// 720 at x 200, y 80. A window narrower than the maximum gets a panel of its full width.
void DraggableSheet::placePanel()
{
    const qreal height = std::min(fraction_, kMaxPanelHeight) * this->height();
    const qreal width = std::min<qreal>(maxPanelWidth_, this->width());
    panel_->setGeometry(QRectF((this->width() - width) / 2, this->height() - height, width, height).toRect());
}

bool DraggableSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            placePanel();
        }
        // The window must still handle its own events, so none is consumed here.
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        dragging_ = true;
        // Global coordinates are needed because the drag area moves along with the panel; a
        // position local to it would shift under a still pointer.
        dragStartY_ = mouse->globalPosition().y();
        dragStartFraction_ = fraction_;
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_ || height() <= 0)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Measured from the press, not from the last move, so rounding does not add up. On a sheet
        // 800 high, a drag from 0.9 down by 200 gives 0.9 - 0.25 = 0.65. The height check above
        // keeps this from dividing by zero.
        const qreal moved = (mouse->globalPosition().y() - dragStartY_) / height();
        // Below the minimum the sheet follows the pointer down; above the
        // maximum it stops.
        fraction_ = std::clamp(dragStartFraction_ - moved, 0.0, extent_.max);
        placePanel();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_)
            return false;
        dragging_ = false;
        // The minimum counts only on release, so the user can drag below it and come back up. With
        // a minimum of 0.5, letting go at 0.45 closes the sheet and at exactly 0.5 leaves it open.
        if (fraction_ < extent_.min)
            dismiss();
        return true;
    }
    default:
        return false;
    }
}

void DraggableSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void DraggableSheet::mousePressEvent(QMouseEvent *event)
{
    // Presses that reach the sheet itself fall on the backdrop; the
    // pointer's back button closes it anywhere, as the back key does.
    if (event->button() == Qt::BackButton || !panel_->geometry().contains(event->position().toPoint()))
        dismiss();
    // Accepted in every case, so a press does not pass on to the window beneath the sheet.
    event->accept();
}

// Keys that a focused control in the panel ignores travel up its parents to here, so Escape works
// from inside the panel too.
void DraggableSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt passes a Tab request from a child up through its parents, so those of the panel's controls
// arrive here. Returning true ends the search; passing it on would let the focus move into the
// window behind. When nothing in the panel takes the focus, the sheet holds it and keeps receiving
// keys.
bool DraggableSheet::focusNextPrevChild(bool next)
{
    // The dimmed page behind stays out of reach.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    if (!cycleFocusWithin(panel_, next))
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The body may be null, which leaves the scroll area empty; otherwise the layout makes it a child
// of the panel, to be deleted with it.
TitledSheetPanel::TitledSheetPanel(const QString &title, QWidget *body, qreal cornerRadius, QWidget *parent)
    : QWidget(parent), cornerRadius_(cornerRadius)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    handle_ = new SheetDragHandle(this);
    column->addWidget(handle_);

    titleBar_ = new SheetTitleBar(this);
    auto *bar = new QHBoxLayout(titleBar_);
    setReadingMargins(bar, 16, 4, 4, 4);
    titleText_ = new SchemeText(title, {.pixelSize = 20, .bold = true, .color = [](const WidgetColors &c) {
                                            return c.primaryFixed;
                                        }},
                                titleBar_);
    bar->addWidget(titleText_, 1);
    auto *close = new QToolButton(titleBar_);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(40, 40);
    close->setCursor(Qt::ArrowCursor);
    nameIconButton(close, &S::buttonClose);
    connect(close, &QToolButton::clicked, this, &TitledSheetPanel::closeRequested);
    // Kept as a plain QWidget but cast back to QToolButton in applyColors, so it must remain one.
    closeButton_ = close;
    bar->addWidget(close);
    column->addWidget(titleBar_);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    contentLayout->setSpacing(0);
    if (body)
        contentLayout->addWidget(body);
    // Takes the spare height, so a short body stays at the top instead of being stretched.
    contentLayout->addStretch(1);
    scrollArea_->setWidget(content);
    // Viewport and content stay unfilled so that the surface colour painted by the panel shows
    // through.
    scrollArea_->viewport()->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    column->addWidget(scrollArea_, 1);

    // Must come after closeButton_ is set, since it puts the icon on that button.
    applyColors();
}

// The icon is a pixmap with its colour rendered in, so unlike the painted surface and title bar it
// has to be made anew when the palette changes.
void TitledSheetPanel::applyColors()
{
    const WidgetColors colors = WidgetColors::current();
    auto *close = static_cast<QToolButton *>(closeButton_);
    close->setIcon(QIcon(QPixmap::fromImage(
        tintedSvg(QString::fromLatin1(assets::close), QSizeF(24, 24), colors.primaryFixed, devicePixelRatioF()))));
}

void TitledSheetPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void TitledSheetPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(WidgetColors::current().surface);
    // Only the top corners are rounded; the panel's lower edge lies on the foot of the window.
    p.drawPath(roundedRectPath(rect(), cornerRadius_, cornerRadius_, 0, 0));
}

// Both references are overwritten with new buttons owned by parent. The returned row has no parent
// yet, so the caller must add it to a layout. Equal stretch splits the width: 400 less the gap of
// 8 gives 196 each.
QHBoxLayout *filterSheetButtons(QWidget *parent, QPushButton *&restore, QPushButton *&ok)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    restore = new QPushButton(parent);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setProperty(style::kVariant, QStringLiteral("outlined"));
    translate(restore, &QAbstractButton::setText, &S::buttonRestore);
    ok = new QPushButton(parent);
    translate(ok, &QAbstractButton::setText, &S::buttonOk);
    ok->setObjectName(QStringLiteral("okButton"));
    for (QPushButton *button : {restore, ok}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    return buttons;
}

// A null result means that the panel, and the body inside it, have been deleted.
DraggableSheet *openTitledSheet(QWidget *context, const QString &title, QWidget *body, qreal cornerRadius,
                                qreal maxPanelWidth)
{
    auto *panel = new TitledSheetPanel(title, body, cornerRadius);
    DraggableSheet *sheet = DraggableSheet::open(context, panel, maxPanelWidth, DraggableSheet::Extent{});
    if (!sheet)
        return nullptr;
    sheet->addDragArea(panel->dragHandle());
    sheet->addDragArea(panel->titleBar());
    QObject::connect(panel, &TitledSheetPanel::closeRequested, sheet, &DraggableSheet::dismiss);
    return sheet;
}

DraggableSheet *openTitledSheet(QWidget *context, Message title, QWidget *body, qreal cornerRadius,
                                qreal maxPanelWidth)
{
    // Opens with an empty title and then binds the message to the title text, which is reached
    // through the sheet because the other overload returns nothing else.
    DraggableSheet *sheet = openTitledSheet(context, QString(), body, cornerRadius, maxPanelWidth);
    auto *panel = sheet ? sheet->findChild<TitledSheetPanel *>() : nullptr;
    if (panel)
        translate(panel->titleText(), &SchemeText::setText, title);
    return sheet;
}

namespace {

// Uses inSheet only before the first suspension, as it may be gone afterwards. The sheet and the
// focused widget are held by QPointer for the same reason: if the sheet is deleted meanwhile, the
// result is still returned and nothing is revealed.
QCoro::Task<QVariant> awaitWithSheetHidden(QWidget *inSheet, QCoro::Task<QVariant> pushed)
{
    DraggableSheet *found = nullptr;
    for (QWidget *w = inSheet; w && !found; w = w->parentWidget())
        found = qobject_cast<DraggableSheet *>(w);
    QPointer<DraggableSheet> sheet(found);
    // The keys come back to what had them in the sheet.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Hiding, unlike closing, does not trigger WA_DeleteOnClose, so the sheet keeps its contents
    // and fraction. The focus is read beforehand because hiding takes it away; reveal falls back
    // to the first control if that widget was not in the sheet.
    if (sheet)
        sheet->hide();
    QVariant result = co_await std::move(pushed);
    if (sheet)
        sheet->reveal(focused);
    co_return result;
}

} // namespace

QCoro::Task<QVariant> pushAboveSheet(QWidget *inSheet, Navigator *navigator, QWidget *page)
{
    // The page was handed over to be pushed, so without a navigator it is deleted here rather than
    // leaked.
    if (!navigator) {
        delete page;
        co_return QVariant();
    }
    QCoro::Task<QVariant> pushed = navigator->push(page);
    QCoro::Task<QVariant> waiting = awaitWithSheetHidden(inSheet, std::move(pushed));
    co_return co_await std::move(waiting);
}

QCoro::Task<> pushNamedAboveSheet(QWidget *inSheet, Navigator *navigator, QString route, QVariant argument)
{
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> pushed = navigator->pushNamed(route, argument);
    QCoro::Task<QVariant> waiting = awaitWithSheetHidden(inSheet, std::move(pushed));
    // Waits for the page to close but drops its result.
    co_await std::move(waiting);
}

} // namespace trevalo
