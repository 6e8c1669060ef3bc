/*
 * Builds the panel of a viewer sheet (drag handle, title bar with a close button, body) and, on
 * top of it, a viewer that pages through photos. An arrow click travels from NavigationRow through
 * stepRequested to navigate(), which slides the pager; when the pager settles, follow() updates
 * the counter in the title and the arrows. Drags and keys act on the pager directly and come back
 * by the same settled signal. The open functions put a panel into a DraggableSheet and tie its
 * close request to it.
 */
#include "widget/kit/photo_viewer.h"

#include "styles/app_icons.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/pager.h"
#include "widget/kit/reading_margins.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

// The title on the bar: one bold line in the colour for text on primary,
// cut with an ellipsis.
class ViewerBarTitle : public QWidget {
public:
    explicit ViewerBarTitle(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text))
    {
        setProperty("role", "titleLarge");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The text is painted by hand, so screen readers get it from this name.
        setAccessibleName(text_);
    }

    const QString &text() const { return text_; }
    void setText(const QString &text)
    {
        text_ = text;
        setAccessibleName(text_);
        // A repaint is enough: the title takes all the width the bar leaves beside the close
        // button, whatever its text.
        update();
    }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()}; }
    // A least width of 0 lets a long title shrink to its ellipsis instead of widening the panel.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(WidgetColors::current().primaryFixed);
        p.setFont(font());
        drawTextLine(p, rect(), Qt::AlignLeft | Qt::AlignVCenter, text_, layoutDirection());
    }

private:
    QString text_;
};

ViewerSheetPanel::ViewerSheetPanel(QString title, QWidget *body, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    handle_ = new SheetDragHandle(this);
    column->addWidget(handle_);

    titleBar_ = new SheetTitleBar(this);
    titleBar_->setObjectName(QStringLiteral("viewerTitleBar"));
    auto *bar = new QHBoxLayout(titleBar_);
    setReadingMargins(bar, 16, 4, 4, 4);
    title_ = new ViewerBarTitle(std::move(title), titleBar_);
    title_->setObjectName(QStringLiteral("viewerTitle"));
    bar->addWidget(title_, 1);
    closeButton_ = new QToolButton(titleBar_);
    closeButton_->setObjectName(QStringLiteral("viewerClose"));
    closeButton_->setAutoRaise(true);
    closeButton_->setIcon(themedIcon(QStringLiteral("close"), [] { return WidgetColors::current().primaryFixed; }));
    closeButton_->setIconSize(QSize(24, 24));
    closeButton_->setFixedSize(40, 40);
    closeButton_->setCursor(Qt::ArrowCursor);
    nameIconButton(closeButton_, &S::buttonClose);
    connect(closeButton_, &QToolButton::clicked, this, &ViewerSheetPanel::closeRequested);
    bar->addWidget(closeButton_);
    column->addWidget(titleBar_);

    // Adding the body to the layout makes it a child of the panel, which then deletes it; without
    // a body an empty widget fills the space.
    body_ = body ? body : new QWidget;
    column->addWidget(body_, 1);
}

QString ViewerSheetPanel::title() const
{
    return title_->text();
}

void ViewerSheetPanel::setTitle(const QString &title)
{
    title_->setText(title);
}

void ViewerSheetPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(WidgetColors::current().surface);
    p.drawPath(roundedRectPath(rect(), kCornerRadius, kCornerRadius, 0, 0));
}

// The panel only signals that it wants to close; tying that signal to the sheet here is what makes
// the close button work. Callers must be ready for null when no sheet opens.
DraggableSheet *openViewerSheet(QWidget *context, ViewerSheetPanel *panel)
{
    DraggableSheet *sheet =
        DraggableSheet::open(context, panel, ViewerSheetPanel::kMaxWidth, DraggableSheet::Extent{0.9, 0.5, 0.9});
    if (!sheet)
        return nullptr;
    sheet->addDragArea(panel->dragHandle());
    sheet->addDragArea(panel->titleBar());
    QObject::connect(panel, &ViewerSheetPanel::closeRequested, sheet, &DraggableSheet::dismiss);
    return sheet;
}

QToolButton *navigationButton(const QString &iconName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(themedIcon(iconName));
    button->setIconSize(QSize(NavigationRow::kIconSize, NavigationRow::kIconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

NavigationRow::NavigationRow(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 8);
    back_ = navigationButton(QStringLiteral("arrow_back"), this);
    back_->setObjectName(QStringLiteral("navigateBack"));
    nameIconButton(back_, &S::buttonPrevious);
    forward_ = navigationButton(QStringLiteral("arrow_forward"), this);
    forward_->setObjectName(QStringLiteral("navigateForward"));
    nameIconButton(forward_, &S::buttonNext);
    row->addWidget(back_);
    row->addStretch(1);
    row->addWidget(forward_);
    connect(back_, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(-1); });
    connect(forward_, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(+1); });
    // Both arrows start disabled: 0 is below 1 and not below -1.
    setPosition(0, 0);
}

void NavigationRow::setPosition(int index, int count)
{
    // With three photos, index 0 allows only forward, 1 both ways and 2 only back. The count check
    // keeps back disabled on an empty list.
    back_->setEnabled(index >= 1 && count > 0);
    forward_->setEnabled(index < count - 1);
}

PhotoViewer::PhotoViewer(QStringList urls, int index, QWidget *parent)
    : ViewerSheetPanel(QString(), new QWidget, parent), urls_(std::move(urls))
{
    setObjectName(QStringLiteral("photoViewer"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pager_ = new Pager(body());
    pager_->setObjectName(QStringLiteral("photoPager"));
    column->addWidget(pager_, 1);
    navigation_ = new NavigationRow(body());
    column->addWidget(navigation_);

    // The factory holds its own copy of the list, so it needs nothing from the viewer when the
    // pager calls it later.
    const QStringList photos = urls_;
    pager_->setPageSource(
        int(photos.size()),
        [photos](int i) -> QWidget * {
            auto *picture = new CachedPicture(photos.at(i), CachedPicture::Fit::Contain, QStringLiteral("error_outline"));
            picture->setObjectName(QStringLiteral("photo%1").arg(i));
            return picture;
        },
        index);
    // The counter and the arrows follow the page once the pager is on it, so
    // that a second press during a slide goes to the same photo.
    connect(pager_, &Pager::settled, this, &PhotoViewer::follow);
    connect(navigation_, &NavigationRow::stepRequested, this, &PhotoViewer::navigate);
    // setPageSource() sends no signal, so the first counter is set by hand. The pager has clamped
    // the index: 7 with three photos opens the last one and shows 3/3.
    follow(pager_->currentIndex());
}

// Index 1 of four photos reads 2/4; without photos the title is empty and both arrows are
// disabled.
void PhotoViewer::follow(int index)
{
    const int count = int(urls_.size());
    current_ = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    setTitle(count > 0 ? QStringLiteral("%1/%2").arg(current_ + 1).arg(count) : QString());
    navigation_->setPosition(current_, count);
}

// Counts from the photo last settled on, not from the pager's target. The Left and Right keys use
// that target, so two quick key presses move two photos where two quick clicks here move one.
void PhotoViewer::navigate(int step)
{
    const int target = current_ + step;
    if (target < 0 || target >= int(urls_.size()))
        return;
    pager_->moveTo(target, Pager::Move::Slide);
}

DraggableSheet *openPhotoViewer(QWidget *context, QStringList urls, int index)
{
    // Checked before a viewer is made, so an empty list leaves nothing to delete.
    if (urls.isEmpty())
        return nullptr;
    return openViewerSheet(context, new PhotoViewer(std::move(urls), index));
}

} // namespace trevalo
