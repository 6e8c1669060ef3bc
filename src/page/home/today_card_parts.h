#pragma once

// The parts of the Today page's two cards: their frames, arrows, strips and
// lines, shared by the page and the cards it builds.

#include "page/home/today_page.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "styles/focus_mark.h"
#include "widget/kit/keyboard_tap.h"

#include <QAbstractButton>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace trevalo {

struct Post;

namespace today {

constexpr int kExerciseStripHeight = 87;
constexpr int kFoodStripHeight = 120;
constexpr double kKilojoulesPerKilocalorie = 4.184;

QColor errorColor(const WidgetColors &);
QColor mutedText(const WidgetColors &c);
SchemeText *text(const QString &value, SchemeText::Style style, QWidget *parent, const char *name = nullptr);

// A framed area that reacts to a tap (press and release inside it), or to
// Enter and Space while it has the focus, when it has an action; without
// one it is only framed and takes no focus.
class TapFrame : public QFrame {
public:
    enum class Look { Strip, Card };

    TapFrame(Look look, QWidget *parent) : QFrame(parent), look_(look)
    {
        if (look_ == Look::Card)
            setProperty(style::kCard, true);
    }

    void setOnTap(std::function<void()> onTap)
    {
        onTap_ = std::move(onTap);
        setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (onTap_ && !keyboardReady_) {
            keyboardReady_ = true;
            makeKeyboardTappable(this, [this] {
                // The action may replace this very frame.
                if (const auto action = onTap_)
                    action();
            }, 8);
        }
        setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    }
    bool isTappable() const { return bool(onTap_); }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        pressed_ = onTap_ && event->button() == Qt::LeftButton;
        event->setAccepted(pressed_);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool tapped =
            pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (tapped && onTap_) {
            // The action may replace this very frame.
            const auto action = onTap_;
            action();
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (look_ == Look::Card) {
            QFrame::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorWithOpacity(WidgetColors::current().inverseSurface, 0.3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    Look look_;
    std::function<void()> onTap_;
    bool pressed_ = false;
    bool keyboardReady_ = false;
};

// A thin outline around one option of a meal.
class OutlinedBox : public QWidget {
public:
    explicit OutlinedBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTheme().scheme.outlineVariant, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// The previous and next arrows: the secondary colour when enabled, the
// outline-variant colour when not.
class ArrowButton : public QAbstractButton {
public:
    ArrowButton(const QString &icon, QWidget *parent) : QAbstractButton(parent), icon_(icon)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && (underMouse() || isDown())) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorWithOpacity(scheme.secondary, isDown() ? 0.3 : 0.15));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        const QColor color = isEnabled() ? currentTheme().secondaryText : scheme.outlineVariant;
        const QRectF box(QPointF(0, 0), QSizeF(28, 28));
        QRectF icon = box;
        icon.moveCenter(QRectF(rect()).center());
        QImage arrow = tintedSvg(QStringLiteral(":/assets/icons/%1.svg").arg(icon_), box.size(), color,
                                 devicePixelRatioF());
        // The arrow points along the line of reading.
        if (isRightToLeft())
            arrow = arrow.mirrored(true, false);
        p.drawImage(icon, arrow);
        if (showsFocusMark(this))
            paintFocusMark(p, QRectF(rect()), 20);
    }

private:
    QString icon_;
};

// Paints the panel as it was, fading out over the new one.
class FadeOverlay : public QWidget {
public:
    FadeOverlay(QPixmap old, QWidget *host) : QWidget(host), old_(std::move(old))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(QRect(QPoint(0, 0), (QSizeF(old_.size()) / old_.devicePixelRatio()).toSize()));
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(TodayPage::kPanelFadeMs);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            opacity_ = value.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, old_);
    }

private:
    QPixmap old_;
    qreal opacity_ = 1.0;
};

// A horizontally scrolling row inside a strip.
QScrollArea *horizontalRow(QWidget *row, QWidget *parent);
// A catalogue picture, read as an image named pictureName, over one or two
// short lines.
QWidget *pictureTile(const QString &picture, const QString &pictureName, const QStringList &lines, int width,
                     QWidget *parent);
// The items of a strip's scrolling row, reached from the strip with the
// arrows rather than with Tab, as the items of a GNOME flow box are: the
// strip stays one Tab stop however many items it holds. Left and Right
// (mirrored from the right) go to the neighbouring item, Home and End to the
// first and the last; the focused item is scrolled whole into view and
// shows the focus mark. Enter or Space on an item does what a tap on the
// strip does; Tab from an item goes on as from the strip. A screen reader
// reads each item as a button named by its accessible name.
void reachItemsWithArrows(TapFrame *strip, QScrollArea *row, const QList<QWidget *> &items,
                          std::function<void()> tap);
// The bold line on its band at the top of a day or meal panel.
QWidget *bandLine(const QString &value, const char *name, QWidget *parent);
// The creation date and, when it differs, the modification date.
QWidget *datesRow(const Post &post, QWidget *parent);
QIcon onButtonIcon(const QString &name);

// What both cards share: the heading, the host of the stepped panel, and
// the row of arrows around the main button; names start with prefix
// ("todayDay", "todayMeal").
struct PlanCard {
    QFrame *card;
    QVBoxLayout *column;
    QWidget *host;
    ArrowButton *prev;
    ArrowButton *next;
    QPushButton *main;
};

// The heading's picture is read as an image named pictureName.
PlanCard planCard(const QString &cardName, const QString &prefix, const QString &picture, const QString &label,
                  const QString &title, const QString &count, const QString &pictureName = {});

} // namespace today

} // namespace trevalo
