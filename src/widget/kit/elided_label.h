#pragma once

#include <QFont>
#include <QWidget>

namespace trevalo {

// The text wrapped to the width, kept to maxLines lines, the last one cut
// with an ellipsis when more would follow; lines joined with "\n".
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines);

// One line of plain text, cut with an ellipsis when it does not fit.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    // Whether the text is cut at the current width.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};

} // namespace trevalo
