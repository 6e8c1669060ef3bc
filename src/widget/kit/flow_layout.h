#pragma once

#include <QLayout>
#include <QList>

namespace trevalo {

// Places its items in a row that wraps onto further lines as needed, each
// item at its preferred size (never wider than a line), the items of a line
// at least `spacing` apart with the line's free space spread between them,
// or exactly `spacing` apart, either in the middle of the line or from its
// leading side.
class FlowLayout : public QLayout {
public:
    enum class Lines { Spread, Centred, Leading };

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 10, int lineSpacing = 10, Lines lines = Lines::Spread);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int lineSpacing_;
    Lines lines_;
};

} // namespace trevalo
