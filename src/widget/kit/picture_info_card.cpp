/*
 * Stacks a caption, an info button and corner widgets over a picture, and draws the caption text
 * by hand. In CaptionPanel, textRects() yields the boxes shared by painting and the screen reader
 * labels, while heightForWidth() repeats the same spacing for a width not yet applied.
 * PictureInfoCard holds two such panels, a title band and a full one, and shown_ picks which of
 * them is visible and placed. A click on the button just emits a signal; the state changes when
 * setInfoShown() is called. Changes of text, state, size and layout direction end in place().
 */
#include "widget/kit/picture_info_card.h"

#include "styles/app_icons.h"
#include "styles/focus_mark.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/keyboard_tap.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextOption>
#include <QToolButton>

#include <algorithm>

namespace trevalo {

namespace {

constexpr int kPadding = 10;
constexpr int kLineGap = 4;
constexpr int kButtonSide = 48;
// Room above a tall panel for the button and the corner widget.
constexpr int kTopRoom = kButtonSide + 16;

QColor bandColor()
{
    return QColor(0, 0, 0, 150);
}

} // namespace

CaptionPanel::CaptionPanel(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Presses go through to the picture and the pager beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Rebuilds the list of spoken texts in the order textRects() uses: title, lines, then a
// description that isn't empty. Labels are reused by index, so going from a title with two lines
// and a description to a bare title keeps the first label and deletes three. An empty title or
// line keeps its label, merely hidden, so that the later indexes still match their boxes.
void CaptionPanel::setTexts(QString title, QStringList lines, QString description)
{
    title_ = std::move(title);
    lines_ = std::move(lines);
    description_ = std::move(description);
    QStringList texts{title_};
    texts << lines_;
    if (!description_.isEmpty())
        texts << description_;
    while (spoken_.size() < texts.size()) {
        auto *label = new QWidget(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        readAsLabel(label);
        spoken_.append(label);
    }
    while (spoken_.size() > texts.size())
        delete spoken_.takeLast();
    for (int i = 0; i < texts.size(); ++i) {
        spoken_[i]->setAccessibleName(texts[i]);
        spoken_[i]->setVisible(!texts[i].isEmpty());
    }
    // New texts may leave the panel's size as it was, and then no resize event would come to move
    // the labels.
    placeTexts();
    updateGeometry();
    update();
}

QFont CaptionPanel::titleFont() const
{
    QFont f = font();
    f.setPixelSize(18);
    f.setBold(true);
    return f;
}

QFont CaptionPanel::bodyFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

// Stacks the boxes from the top padding down; with a title 22 high, the title starts at 10 and the
// first line at 10 + 22 + 4 = 36. The order and gaps must stay in step with heightForWidth(),
// setTexts() and paintEvent(), which count on the same sequence.
QList<QRect> CaptionPanel::textRects() const
{
    // At least one pixel, so a panel narrower than its two paddings still gives the font metrics a
    // valid box.
    const int inner = std::max(1, width() - 2 * kPadding);
    int y = kPadding;
    QList<QRect> rects;
    auto next = [&](const QFont &f, const QString &text) {
        const int h = QFontMetrics(f).boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text).height();
        rects.append(QRect(kPadding, y, inner, h));
        y += h;
    };
    next(titleFont(), title_);
    for (const QString &line : lines_) {
        y += kLineGap;
        next(bodyFont(), line);
    }
    if (!description_.isEmpty()) {
        y += kLineGap * 2;
        next(bodyFont(), description_);
    }
    return rects;
}

// Clips the labels to the panel, since the card may give it less height than its texts need.
void CaptionPanel::placeTexts()
{
    const QList<QRect> rects = textRects();
    for (int i = 0; i < spoken_.size() && i < rects.size(); ++i)
        spoken_[i]->setGeometry(rects[i].intersected(rect()));
}

void CaptionPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTexts();
}

// Adds up what textRects() would stack, but for the width asked about, as layouts ask before they
// resize. An empty title counts as a space, which keeps one title line of height.
int CaptionPanel::heightForWidth(int width) const
{
    const int inner = std::max(1, width - 2 * kPadding);
    auto measure = [inner](const QFont &f, const QString &text) {
        return QFontMetrics(f).boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text).height();
    };
    int h = kPadding + measure(titleFont(), title_.isEmpty() ? QStringLiteral(" ") : title_);
    for (const QString &line : lines_)
        h += kLineGap + measure(bodyFont(), line);
    if (!description_.isEmpty())
        h += kLineGap * 2 + measure(bodyFont(), description_);
    return h + kPadding;
}

QSize CaptionPanel::sizeHint() const
{
    return {300, heightForWidth(300)};
}

void CaptionPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedRectPath(rect(), 0, 0, PictureInfoCard::kRadius, PictureInfoCard::kRadius), bandColor());
    p.setPen(Qt::white);
    const QList<QRect> rects = textRects();
    int at = 0;
    // Takes the next box at each call, so the calls below must follow the order of textRects(),
    // including its test for an empty description.
    auto draw = [&](const QFont &f, const QString &text, Qt::Alignment alignment) {
        p.setFont(f);
        // Each text in its own direction, aligned to the layout's leading side.
        QTextOption option(layoutAlignment(layoutDirection(), alignment));
        option.setTextDirection(paragraphDirection(text));
        option.setWrapMode(QTextOption::WordWrap);
        p.drawText(QRectF(rects[at++]), text, option);
    };
    draw(titleFont(), title_, Qt::AlignLeft);
    for (const QString &line : lines_)
        draw(bodyFont(), line, Qt::AlignLeft);
    if (!description_.isEmpty())
        draw(bodyFont(), description_, Qt::AlignJustify);
}

PictureInfoCard::PictureInfoCard(const QString &imageSource, QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    picture_ = customImageWidget(imageSource, kRadius, this);
    picture_->setObjectName(QStringLiteral("picture"));

    band_ = new CaptionPanel(this);
    band_->setObjectName(QStringLiteral("titleBand"));
    panel_ = new CaptionPanel(this);
    panel_->setObjectName(QStringLiteral("infoPanel"));

    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("infoButton"));
    button_->setAutoRaise(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setIconSize(QSize(40, 40));
    button_->setFixedSize(kButtonSide, kButtonSide);
    // A dim disc keeps the white icon readable on light pictures.
    button_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 70); border: none; border-radius: %1px; }")
                               .arg(kButtonSide / 2));
    // Its own sheet leaves no room for the style's ring: one goes over it.
    new FocusRing(button_, kButtonSide / 2.0);
    connect(button_, &QToolButton::clicked, this, &PictureInfoCard::infoToggleRequested);
    // Must come last: it reaches place(), which uses the picture, both panels and the button.
    setInfoShown(false);
}

void PictureInfoCard::setTexts(QString title, QStringList lines, QString description)
{
    // The picture shows what the card is about.
    picture_->setAccessibleName(title);
    // The band gets its copy of the title before the next line moves the string away.
    band_->setTexts(title, {}, {});
    panel_->setTexts(std::move(title), std::move(lines), std::move(description));
    updateGeometry();
    // The caption's height can change while the card's size doesn't, so waiting for a resize event
    // isn't enough.
    place();
}

void PictureInfoCard::setCornerWidgets(QWidget *whenHidden, QWidget *whenShown)
{
    cornerHidden_ = whenHidden;
    cornerShown_ = whenShown;
    for (QWidget *w : {whenHidden, whenShown}) {
        if (w)
            w->setParent(this);
    }
    // setParent() hides a widget, so the current state is applied again to show the right corner.
    setInfoShown(shown_);
}

// Applies the state without emitting infoToggleRequested(), so an owner may call it from that
// signal's handler.
void PictureInfoCard::setInfoShown(bool shown)
{
    shown_ = shown;
    // White on the picture in either theme.
    button_->setIcon(coloredIcon(shown ? QStringLiteral("close") : QStringLiteral("info_outline"), Qt::white));
    nameIconButton(button_, shown ? &S::buttonHideDetails : &S::buttonShowDetails);
    band_->setVisible(!shown);
    panel_->setVisible(shown);
    if (cornerHidden_)
        cornerHidden_->setVisible(!shown);
    if (cornerShown_)
        cornerShown_->setVisible(shown);
    updateGeometry();
    place();
}

// Starts from a square cut at 500, then leaves kTopRoom (48 + 16 = 64) above the caption. At width
// 300, a shown panel 280 high needs 280 + 64 = 344, so the card is 344 high rather than 300; at
// width 800 with short texts it is 500.
int PictureInfoCard::heightForWidth(int width) const
{
    int h = std::min(width, kMaxPictureHeight);
    if (shown_)
        h = std::max(h, panel_->heightForWidth(width) + kTopRoom);
    return std::max(h, band_->heightForWidth(width) + kTopRoom);
}

QSize PictureInfoCard::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

QSize PictureInfoCard::minimumSizeHint() const
{
    return {120, 120};
}

void PictureInfoCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PictureInfoCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A switch of direction brings no resize, yet the button and the corner widgets have to trade
    // sides.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

void PictureInfoCard::place()
{
    const int w = width();
    const int h = height();
    picture_->setGeometry(rect());
    CaptionPanel *caption = shown_ ? panel_ : band_;
    // A caption taller than the card is cut to the card's height, so its top stays at 0 or below.
    const int ch = std::min(h, caption->heightForWidth(w));
    caption->setGeometry(0, h - ch, w, ch);
    // The button at the trailing top corner, the corner widgets (the level
    // chip) at the leading one.
    const bool rightToLeft = isRightToLeft();
    // In a card 300 wide the button stands at x = 300 - 48 - 4 = 248, or at 4 when read from right
    // to left.
    button_->move(rightToLeft ? 4 : w - kButtonSide - 4, 4);
    for (QWidget *corner : {cornerHidden_, cornerShown_}) {
        if (corner) {
            // Sized first, because the right-to-left position is worked out from the widget's
            // width.
            corner->adjustSize();
            corner->move(rightToLeft ? w - corner->width() - 8 : 8, 8);
        }
    }
    // From bottom to top: picture, caption, button, corner widgets. A caption as high as the card
    // would otherwise cover the button.
    caption->raise();
    button_->raise();
    for (QWidget *corner : {cornerHidden_, cornerShown_}) {
        if (corner)
            corner->raise();
    }
}

} // namespace trevalo
