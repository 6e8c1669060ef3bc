#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace trevalo {

class ElidedLabel;

// A card whose bold title opens and closes the text below it (size 16,
// justified, 16 of space around). Both texts are plain text.
class ExpandableCard : public QFrame {
    Q_OBJECT
public:
    ExpandableCard(const QString &title, const QString &text, bool expanded, bool singleLineTitle,
                   QWidget *parent = nullptr);

    QString title() const { return title_; }
    QString text() const;
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Opens or closes the card, as a click on its title does.
    void toggle() { setExpanded(!expanded_); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString title_;
    QWidget *header_;
    QToolButton *arrow_;
    QLabel *body_;
    bool expanded_ = false;
};

} // namespace trevalo
