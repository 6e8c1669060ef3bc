#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace trevalo {

// An indeterminate progress circle: a turning arc in the theme's tertiary
// colour over a track in its secondary colour.
class CircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(QWidget *parent = nullptr, int diameter = 36);

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    QVariantAnimation turn_;
};

} // namespace trevalo
