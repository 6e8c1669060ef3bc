/*
 * Paints a body figure with a dot at each measuring point and highlights at most one of them. The
 * points pair a fixed table of fractions with labels in the current language, and they are built
 * again when the language changes. The selection is kept as label text rather than an index, so
 * painting first asks highlightedIndex() which point carries that text. Whoever selects a point
 * must therefore pass the text measureLabel() gives in the same language, or no dot lights up.
 */
#include "page/checks/body_outline.h"

#include "generated/l10n.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"

#include <QPainter>

namespace trevalo {

QString measureLabel(int index)
{
    const S &s = S::current();
    switch (index) {
    case 0:
        return s.textfieldMeasureNeckLabel();
    case 1:
        return s.textfieldMeasureChestLabel();
    case 2:
        return s.textfieldMeasureBicepsLabel();
    case 3:
        return s.textfieldMeasureForearmLabel();
    case 4:
        return s.textfieldMeasureWaistLabel();
    case 5:
        return s.textfieldMeasureHipLabel();
    case 6:
        return s.textfieldMeasureThighLabel();
    case 7:
        return s.textfieldMeasureCalfLabel();
    default:
        return QString();
    }
}

std::vector<MeasuringPoint> measuringPoints()
{
    // Rows follow the index order of measureLabel(), so a reordered row would put a dot under
    // another measure's name.
    static constexpr double places[kMeasureCount][2] = {
        {0.5, 0.16}, {0.5, 0.3}, {0.28, 0.32}, {0.25, 0.39}, {0.5, 0.4}, {0.5, 0.47}, {0.4, 0.58}, {0.36, 0.76},
    };
    std::vector<MeasuringPoint> points;
    points.reserve(kMeasureCount);
    for (int i = 0; i < kMeasureCount; ++i)
        points.push_back({places[i][0], places[i][1], measureLabel(i)});
    return points;
}

QString checkOutlineAsset(const User &user)
{
    return user.userSex == QStringLiteral("Hombre") ? QStringLiteral(":/assets/fitness/check_man.svg")
                                                    : QStringLiteral(":/assets/fitness/check_woman.svg");
}

CheckBodyOutline::CheckBodyOutline(QString asset, QWidget *parent)
    : QWidget(parent), asset_(std::move(asset)), points_(measuringPoints())
{
    setObjectName(QStringLiteral("checkBodyOutline"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The points are named in the language of the moment; a selected one
    // stays selected.
    followLanguage(this, [this] {
        // The index has to be read before the points are replaced: afterwards the old label would
        // no longer match a translated one and the highlight would be lost.
        const int selected = highlightedIndex();
        points_ = measuringPoints();
        if (selected >= 0)
            selected_ = points_[std::size_t(selected)].label;
        update();
    });
}

void CheckBodyOutline::setSelectedLabel(std::optional<QString> label)
{
    if (label == selected_)
        return;
    selected_ = std::move(label);
    update();
}

QRectF CheckBodyOutline::dotRect(int index) const
{
    if (index < 0 || index >= int(points_.size()))
        return {};
    const MeasuringPoint &point = points_[std::size_t(index)];
    // The fraction marks the centre of the dot. Index 2 at (0.28, 0.32) lies at (50.4, 112), so
    // its 12-pixel square starts at (44.4, 106).
    return QRectF(point.x * kWidth - kDot / 2.0, point.y * kHeight - kDot / 2.0, kDot, kDot);
}

int CheckBodyOutline::highlightedIndex() const
{
    if (!selected_)
        return -1;
    for (int i = 0; i < int(points_.size()); ++i)
        if (points_[std::size_t(i)].label == *selected_)
            return i;
    return -1;
}

void CheckBodyOutline::paintEvent(QPaintEvent *)
{
    const WidgetColors colors = WidgetColors::current();
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QImage outline = tintedSvg(asset_, QSizeF(kWidth, kHeight), colors.onSurface, devicePixelRatioF());
    if (!outline.isNull())
        p.drawImage(QRectF(0, 0, kWidth, kHeight), outline);
    const int highlighted = highlightedIndex();
    for (int i = 0; i < int(points_.size()); ++i) {
        const bool on = i == highlighted;
        const qreal border = on ? 2 : 1;
        p.setPen(QPen(colors.surface, border));
        p.setBrush(on ? colors.secondary : colors.onSurface);
        // A pen straddles the edge it draws. Moving the ellipse in by half the border keeps the
        // stroke inside dotRect(), so both border widths give a 12-pixel dot.
        const qreal inset = border / 2;
        p.drawEllipse(dotRect(i).adjusted(inset, inset, -inset, -inset));
    }
}

} // namespace trevalo
