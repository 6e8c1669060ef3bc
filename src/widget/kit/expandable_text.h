#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace trevalo {

// A free text shown justified in the width it is given. Folded, a text that
// needs more than three lines at that width shows three, the last cut with
// an ellipsis, and a "Read more" button under them; expanded, the whole
// text and "Read less". The test is made again at every width, so a resize
// can bring the button or take it away; an expanded text stays expanded.
class ExpandableText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFoldedLines = 3;

    explicit ExpandableText(QString text, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    bool isExpanded() const { return expanded_; }
    // Lines the whole text needs at the width.
    int lineCount(int width) const;
    // Whether the text is cut at the current width.
    bool isFolded() const { return !expanded_ && lineCount(width()) > kFoldedLines; }
    // "Read more" or "Read less"; hidden when the text is whole and folded.
    QAbstractButton *toggleButton() const { return toggle_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal textHeight(int width) const;
    void placeToggle();
    void toggle();

    QString text_;
    bool expanded_ = false;
    QAbstractButton *toggle_;
};

} // namespace trevalo
