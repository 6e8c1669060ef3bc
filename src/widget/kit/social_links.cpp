/*
 * Builds rows of square tiles that open support contacts and social accounts. Two functions list
 * the links from the app configuration and the current texts; tileColumn makes a tile of each, and
 * a tile keeps its own copy of its link. The tile paints itself from the link's accent, icon and
 * label, and a left click released over it opens the link. Painting and socialTileInk share the
 * same background tints, so the two must change together.
 */
#include "widget/kit/social_links.h"

#include "controller/app_config.h"
#include "controller/link_opener.h"
#include "generated/l10n.h"
#include "styles/contrast.h"
#include "widget/kit/display_support.h"
#include "widget/kit/flow_layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// Fixed accents, the same in both themes.
const QColor kIndigo(0x3F, 0x51, 0xB5);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kLightBlue(0x03, 0xA9, 0xF4);
const QColor kPurple(0x9C, 0x27, 0xB0);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kPink(0xE9, 0x1E, 0x63);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kRed(0xF4, 0x43, 0x36);

QString asset(const char *name)
{
    return QStringLiteral(":/assets/social/") + QLatin1String(name);
}

QUrl telegramLink(const QString &handle)
{
    QUrl url(QStringLiteral("tg://resolve"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), handle);
    url.setQuery(query);
    return url;
}

QWidget *tileColumn(const std::vector<SocialLink> &links, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    // The tiles sit in a widget of their own, so that the outer layout can centre them as one
    // block.
    auto *row = new QWidget(column);
    auto *flow = new FlowLayout(row, 12, 12, FlowLayout::Lines::Centred);
    for (const SocialLink &link : links)
        flow->addWidget(new SocialTile(link, row));
    outer->addWidget(row, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

// The labels and error messages are taken in the language current at the call; a list already made
// does not follow a later change.
std::vector<SocialLink> supportContactLinks()
{
    const S &s = S::current();
    const AppConfig &c = appConfig();
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(c.supportMailAddress);
    QUrlQuery subject;
    subject.addQueryItem(QStringLiteral("subject"), QStringLiteral("Consulta de soporte (Usuario)"));
    mail.setQuery(subject);
    QUrl whatsapp(QStringLiteral("whatsapp://send"));
    QUrlQuery phone;
    // "+" encoded, so that it is not read as a blank.
    phone.addQueryItem(QStringLiteral("phone"), QString::fromLatin1(QUrl::toPercentEncoding(c.supportWhatsappPhone)));
    whatsapp.setQuery(phone);
    return {
        {kIndigo, asset("email.svg"), s.socialMailLabel(), mail, s.socialMailError()},
        {kGreen, asset("whatsapp.svg"), s.socialWhatsappLabel(), whatsapp, s.socialWhatsappError()},
        {kLightBlue, asset("telegram.svg"), s.socialTelegramLabel(), telegramLink(c.supportTelegramHandle),
         s.socialTelegramError()},
    };
}

std::vector<SocialLink> socialAccountLinks()
{
    const S &s = S::current();
    const AppConfig &c = appConfig();
    return {
        {kLightBlue, asset("telegram.svg"), s.socialTelegramGroupLabel(), telegramLink(c.communityTelegramHandle),
         s.socialTelegramError()},
        {kPurple, asset("instagram.svg"), s.socialInstagramLabel(), QUrl(c.instagramPageUrl), s.socialInstagramError()},
        {kBlue, asset("facebook.svg"), s.socialFacebookLabel(), QUrl(c.facebookPageUrl), s.socialFacebookError()},
        {kPink, asset("tiktok.svg"), s.socialTiktokLabel(), QUrl(c.tiktokAccountUrl), s.socialTiktokError()},
        {kOrange, asset("twitter.svg"), s.socialTwitterLabel(), QUrl(c.xAccountUrl), s.socialTwitterError()},
        {kRed, asset("youtube.svg"), s.socialYoutubeLabel(), QUrl(c.youtubeChannelUrl), s.socialYoutubeError()},
    };
}

QColor socialTileInk(const QColor &accent, double ratio)
{
    const QColor surface = WidgetColors::current().surface;
    // The background as paintEvent lays it down: the accent at 10 % over the surface. For a red
    // channel of 244 over 255 that gives about 254.
    const QColor tile = seenOver(colorWithOpacity(accent, 0.1), surface);
    // Alphas 20 and 30 of 255 (about 8 % and 12 %) are the hover and press overlays of paintEvent.
    auto tinted = [&](int alpha) { return seenOver(QColor(accent.red(), accent.green(), accent.blue(), alpha), tile); };
    // All three backgrounds are passed together, so one ink serves the tile at rest, hovered and
    // pressed.
    return readableOn(accent, {tile, tinted(20), tinted(30)}, ratio);
}

void openSocialLink(const SocialLink &link)
{
    openLinkOrSay(link.link, link.error);
}

QWidget *widgetSocialNetworks(QWidget *parent)
{
    return tileColumn(supportContactLinks(), parent);
}

QWidget *rrssButtons(QWidget *parent)
{
    return tileColumn(socialAccountLinks(), parent);
}

SocialTile::SocialTile(SocialLink link, QWidget *parent) : QWidget(parent), link_(std::move(link))
{
    setFixedSize(100, 100);
    setCursor(Qt::PointingHandCursor);
    // The painted label may be cut short; the tooltip carries it in full.
    setToolTip(link_.label);
    setAccessibleName(link_.label);
}

void SocialTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a box of 92 x 92 and gives the widest shadow layer, 3 pixels larger on each
    // side, room to the left and right.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    const QColor &accent = link_.accent;

    // Shadow: the accent at 20 %, a little below the tile.
    for (int i = 3; i >= 1; --i) {
        // Three growing layers at a third of the strength each overlap near the tile and thin out
        // to a single one at the edge, which gives a soft border.
        QPainterPath shadow;
        shadow.addRoundedRect(box.translated(0, 3).adjusted(-i, -i, i, i), 12 + i, 12 + i);
        p.fillPath(shadow, colorWithOpacity(accent, 0.2 / 3));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    // The surface goes on first to cover the shadow inside the shape; the accent would otherwise
    // tint the shadow and not the surface.
    p.fillPath(shape, WidgetColors::current().surface);
    p.fillPath(shape, colorWithOpacity(accent, 0.1));
    // A press outranks hovering, as the pointer is normally over the tile during both.
    if (pressed_)
        p.fillPath(shape, QColor(accent.red(), accent.green(), accent.blue(), 30));
    else if (hovered_)
        p.fillPath(shape, QColor(accent.red(), accent.green(), accent.blue(), 20));
    p.setPen(QPen(colorWithOpacity(accent, 0.5), 1));
    p.drawPath(shape);

    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Cut to the length of two full lines: the text is 92 - 8 = 84 pixels wide, and 92 * 2 - 16 =
    // 168 is twice that.
    const QString text = metrics.elidedText(link_.label, Qt::ElideRight, box.width() * 2 - 16);
    const QRectF textBox = metrics.boundingRect(box.adjusted(4, 0, -4, 0), Qt::AlignHCenter | Qt::TextWordWrap, text);
    // Wrapping at words can leave lines partly empty and so need a third one; the height is held
    // to two.
    const qreal textHeight = std::min(textBox.height(), metrics.lineSpacing() * 2);
    const QImage icon = tintedSvg(link_.iconAsset, svgSizeForHeight(link_.iconAsset, 40),
                                  socialTileInk(accent, kIconContrast), devicePixelRatioF());
    // Without an icon neither its height nor the gap counts, and the label is centred alone.
    const qreal iconHeight = icon.isNull() ? 0 : 40;
    const qreal gap = icon.isNull() ? 0 : 8;
    // Icon, gap and label are centred as one block. With a label 34 high the block is 40 + 8 + 34
    // = 82, so from the centre at 50 it starts at 9.
    qreal y = box.center().y() - (iconHeight + gap + textHeight) / 2;
    if (!icon.isNull()) {
        // The image is measured in physical pixels; dividing by its ratio gives the logical size
        // to draw at, so 80 pixels at ratio 2 take up 40.
        const QSizeF size = icon.size() / icon.devicePixelRatio();
        p.drawImage(QRectF(QPointF(box.center().x() - size.width() / 2, y), size), icon);
        y += iconHeight + gap;
    }
    p.setFont(font);
    // The label asks for the text contrast, the icon above for the icon contrast, so their inks
    // may differ.
    p.setPen(socialTileInk(accent, kTextContrast));
    p.drawText(QRectF(box.left() + 4, y, box.width() - 8, textHeight), Qt::AlignHCenter | Qt::TextWordWrap, text);
}

void SocialTile::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SocialTile::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void SocialTile::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms the tile. The base handler is not called, as it would ignore the
    // event and let it pass to the parent.
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
}

void SocialTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // dragging off the tile before letting go cancels the click. pressed_ has to be read before it
    // is reset.
    const bool tapped = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    // Opened last, when the pressed state is already cleared.
    if (tapped)
        openSocialLink(link_);
}

} // namespace trevalo
