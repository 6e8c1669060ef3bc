#pragma once

#include <QPushButton>

namespace trevalo {

// A push button whose icon and text stand at its leading edge, the icon
// first, in either direction (a style sheet's "text-align" does not turn
// with a right-to-left layout).
class LeadingIconButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    static constexpr int kSpacing = 12;

    // Where the icon and the text are drawn.
    QRect iconRect() const;
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect contentsArea() const;
};

} // namespace trevalo
