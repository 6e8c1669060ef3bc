#pragma once

#include "model/user.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace trevalo {

// The eight body measures of a check, in their fixed order.
inline constexpr int kMeasureCount = 8;

// The label of the measure at index 0..7 in the current language; "" for
// any other index.
QString measureLabel(int index);

// Where a measure is taken, as fractions of the figure's width and height.
struct MeasuringPoint {
    double x = 0;
    double y = 0;
    QString label;
};

// The eight points in measure order, labelled in the current language.
std::vector<MeasuringPoint> measuringPoints();

// The outline for the user: the man's for "Hombre", the woman's otherwise.
QString checkOutlineAsset(const User &user);

// A front-view body outline, 180 x 350, tinted in the on-surface colour,
// with one dot per measure; the dot whose label is selected is highlighted.
// It takes no input.
class CheckBodyOutline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 350;
    static constexpr int kDot = 12;

    explicit CheckBodyOutline(QString asset, QWidget *parent = nullptr);

    const QString &asset() const { return asset_; }
    void setSelectedLabel(std::optional<QString> label);
    const std::optional<QString> &selectedLabel() const { return selected_; }
    // The dot of the point at index, in the figure's coordinates.
    QRectF dotRect(int index) const;
    // The index of the highlighted dot, or -1.
    int highlightedIndex() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString asset_;
    std::vector<MeasuringPoint> points_;
    std::optional<QString> selected_;
};

} // namespace trevalo
