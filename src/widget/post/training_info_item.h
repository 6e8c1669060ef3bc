#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace trevalo {

class SchemeText;
struct WidgetColors;

// A value tile: an icon in a rounded box tinted with the primary colour at
// half opacity, then the value (bold, centred) and the label (centred).
class InfoTile : public QWidget {
public:
    struct Style {
        qreal iconSize = 24;
        qreal iconMargin = 12;
        int valuePixelSize = 16;
        int labelPixelSize = 14;
        // The icon's colour; on surface when unset.
        std::function<QColor(const WidgetColors &)> iconColor;
    };

    InfoTile(const QString &iconAsset, const QString &value, const QString &label, Style style,
             QWidget *parent = nullptr);

    QString value() const;
    QString label() const;
    QWidget *valueWidget() const;

private:
    SchemeText *value_;
    SchemeText *label_;
};

// The value tile of the training summaries; iconAsset is an SVG asset,
// drawn in the on-surface colour.
QWidget *buildTrainingInfoItem(QWidget *context, const QString &iconAsset, const QString &value, const QString &label);

} // namespace trevalo
