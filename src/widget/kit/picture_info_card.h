#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace trevalo {

// Text on a translucent dark band: a bold title, optional lines under it and
// an optional justified description, wrapped to the width. A screen reader
// reads each text as a label of its own.
class CaptionPanel : public QWidget {
public:
    explicit CaptionPanel(QWidget *parent = nullptr);

    void setTexts(QString title, QStringList lines, QString description);
    const QString &title() const { return title_; }
    const QStringList &lines() const { return lines_; }
    const QString &description() const { return description_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont titleFont() const;
    QFont bodyFont() const;
    // Where each text stands at the panel's width: the title, the lines,
    // then the description when there is one.
    QList<QRect> textRects() const;
    void placeTexts();

    QString title_;
    QStringList lines_;
    QString description_;
    // One label per text, over where it is drawn, for screen readers.
    QList<QWidget *> spoken_;
};

// A catalogue picture with an info button at its top right. While the
// details are hidden a band along the foot shows the title; while shown a
// panel there shows the title, the detail lines and the description. A
// corner widget may stand at the top left for each state. The picture is as
// high as it is wide, at most kMaxPictureHeight, and the card grows when the
// panel needs more room. A screen reader reads the picture as an image named
// by the title.
class PictureInfoCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPictureHeight = 500;
    static constexpr int kRadius = 10;

    PictureInfoCard(const QString &imageSource, QWidget *parent = nullptr);

    void setTexts(QString title, QStringList lines, QString description);
    // Owned by the card; either may be null.
    void setCornerWidgets(QWidget *whenHidden, QWidget *whenShown);
    void setInfoShown(bool shown);
    bool infoShown() const { return shown_; }

    QToolButton *infoButton() const { return button_; }
    QWidget *picture() const { return picture_; }
    CaptionPanel *titleBand() const { return band_; }
    CaptionPanel *infoPanel() const { return panel_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The button was pressed; the owner decides and calls setInfoShown.
    void infoToggleRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    QWidget *picture_;
    QToolButton *button_;
    CaptionPanel *band_;
    CaptionPanel *panel_;
    QWidget *cornerHidden_ = nullptr;
    QWidget *cornerShown_ = nullptr;
    bool shown_ = false;
};

} // namespace trevalo
