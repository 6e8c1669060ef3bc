#pragma once

#include <QProxyStyle>

namespace trevalo {

// The program's widget style: the platform's, with one mend. Styles hand
// drawItemText an alignment already turned for the widget's direction; Qt
// 6.4's painter then turns it again for right-to-left text, so a push
// button's right-to-left text lands at the far edge with its icon left in
// the middle. Here a horizontal alignment given to drawItemText is kept as
// given. A tool button's label is the exception: its style leaves the
// alignment for the painter to turn, and a combo box's value, which stands
// at the box's leading side, isolated so that it reads whole.
// It also draws the keyboard focus mark of push buttons and of the current
// entry of item views (the style sheet marks the other kinds).
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // Makes it the application's style, once.
    static void install();
};

} // namespace trevalo
