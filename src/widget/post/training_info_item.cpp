/*
 * Stacks an icon box, a value and a label in one centred column without outer margins. The box
 * fixes its size from the style when it is built but looks up its colours at each paint. The texts
 * are kept as child widgets, and the accessors read from them directly. buildTrainingInfoItem()
 * makes the same tile with the default style.
 */
#include "widget/post/training_info_item.h"

#include "widget/kit/display_support.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace trevalo {

namespace {

constexpr qreal kIconBoxRadius = 16;

// The icon in its tinted, rounded box.
class IconBox : public QWidget {
public:
    IconBox(const QString &iconAsset, const InfoTile::Style &style, QWidget *parent)
        : QWidget(parent), iconAsset_(iconAsset), iconSize_(style.iconSize), margin_(style.iconMargin),
          color_(style.iconColor)
    {
        const qreal iconSize = iconSize_;
        const qreal margin = margin_;
        // Rounded up so that a fractional size does not clip the icon: the defaults give 24 + 2 *
        // 12 = 48, and an icon of 20.5 gives 44.5, so 45.
        const int side = int(std::ceil(iconSize + 2 * margin));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Fetched at each paint, so a repaint after a change of scheme picks up the new colours.
        const WidgetColors colors = WidgetColors::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorWithOpacity(colors.primary, 0.5));
        p.drawRoundedRect(QRectF(rect()), kIconBoxRadius, kIconBoxRadius);
        const QRectF icon(margin_, margin_, iconSize_, iconSize_);
        // An unset function must not be called, as that would throw, so the fallback is chosen
        // here.
        const QColor color = color_ ? color_(colors) : colors.onSurface;
        // The device pixel ratio goes along so that the icon can be rendered for the density of
        // the screen.
        p.drawImage(icon, tintedSvg(iconAsset_, icon.size(), color, devicePixelRatioF()));
    }

private:
    QString iconAsset_;
    qreal iconSize_;
    qreal margin_;
    std::function<QColor(const WidgetColors &)> color_;
};

} // namespace

InfoTile::InfoTile(const QString &iconAsset, const QString &value, const QString &label, Style style, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new IconBox(iconAsset, style, this), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    value_ = new SchemeText(value, {.pixelSize = style.valuePixelSize, .bold = true, .alignment = Qt::AlignHCenter,
                                    .wrap = true},
                            this);
    value_->setObjectName(QStringLiteral("value"));
    column->addWidget(value_);
    label_ = new SchemeText(label, {.pixelSize = style.labelPixelSize, .alignment = Qt::AlignHCenter, .wrap = true,
                                    .color = [](const WidgetColors &c) { return c.onSurfaceVariant; }},
                            this);
    label_->setObjectName(QStringLiteral("label"));
    column->addWidget(label_);
}

QString InfoTile::value() const
{
    return value_->text();
}

QWidget *InfoTile::valueWidget() const
{
    return value_;
}

QString InfoTile::label() const
{
    return label_->text();
}

QWidget *buildTrainingInfoItem(QWidget *context, const QString &iconAsset, const QString &value, const QString &label)
{
    // The context becomes the parent, so Qt deletes the tile with it.
    return new InfoTile(iconAsset, value, label, InfoTile::Style{}, context);
}

} // namespace trevalo
