#pragma once

#include "page/activities/activity_info_dialog.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace trevalo {

class DraggableSheet;

struct ActivityInfoDialog::Private {
    Actividad actividad;
    bool isCoachView = false;
    std::function<void()> onReload;
    QString statusMessage;
    bool statusSuccess = false;
    QVBoxLayout *layout = nullptr;
    QPointer<QWidget> content;

    // The line under the sign-ups after a trainer's action.
    void setOutcome(bool ok, const QString &success, const QString &error)
    {
        statusMessage = ok ? success : error;
        statusSuccess = ok;
    }
};

// The pieces of the detail sheet.
namespace activity_sheet {

// The green of success texts and active marks.
inline const QColor kSuccessGreen(0x2E, 0x7D, 0x32);
inline const QColor kActiveGreen(0x4C, 0xAF, 0x50);
inline const QColor kInactiveRed(0xE5, 0x39, 0x35);
// The success green as text on the sheet's surface in the theme in force.
QColor successText();

// The card at the top of the detail sheet: a gradient from the secondary
// colour (top left) to the primary colour (bottom right), radius 16. A tap
// on it, outside the children that take their own clicks, runs onTap.
class ActivityHeaderCard : public QWidget {
public:
    explicit ActivityHeaderCard(QWidget *parent);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// A dot 20 across: green for an active activity, red otherwise.
class ActiveDot : public QWidget {
public:
    ActiveDot(bool active, QWidget *parent);
    bool isActive() const { return active_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool active_;
};

// Bold 20 px text on a primary-coloured fill, wrapped to at most maxLines,
// the last one cut with an ellipsis.
class ClampedText : public QWidget {
public:
    ClampedText(QString text, int maxLines, QWidget *parent);
    const QString &text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    // The lines shown at the width, the last one elided when cut.
    QStringList lines(qreal width) const;

    QString text_;
    int maxLines_;
};

// A rounded box lightly tinted with the primary colour.
class TintedBox : public QWidget {
public:
    explicit TintedBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Connects a page's or menu's saved(const Actividad &) when it has one.
template <typename Source, typename Fn>
void followSaves(Source *source, QObject *receiver, Fn onSaved)
{
    if constexpr (requires { &Source::saved; })
        QObject::connect(source, &Source::saved, receiver, onSaved);
}

// The sheet that holds the widget, if any.
DraggableSheet *sheetOf(QWidget *widget);

} // namespace activity_sheet
} // namespace trevalo
