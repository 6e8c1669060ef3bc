#pragma once

#include "widget/kit/focus_scope.h"
#include "widget/kit/language_follower.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace trevalo {

class Navigator;
class SchemeText;

// A modal sheet that rises from the foot of the window over everything in
// it, on a dimmed backdrop. Its panel takes a fraction of the window's
// height that the user changes by dragging the panel's drag areas (between
// the minimum and the maximum); a drag below the minimum, a tap on the
// backdrop, Escape or the back key close it. It deletes itself when closed.
// While it is open, Tab and Backtab go round the panel's controls only, and
// It opens with the keys on its first field, else its first control; once
// closed the focus goes back to the control that had it before.
class DraggableSheet : public QWidget {
    Q_OBJECT
public:
    struct Extent {
        qreal initial = 0.9;
        qreal min = 0.5;
        qreal max = 0.9;
    };

    // Opens over the window of context, taking ownership of panel; returns
    // at once. Null when context has no window.
    static DraggableSheet *open(QWidget *context, QWidget *panel, qreal maxPanelWidth, Extent extent);

    QWidget *panel() const { return panel_; }
    qreal fraction() const { return fraction_; }
    // Pressing and moving on this widget drags the sheet.
    void addDragArea(QWidget *area);
    // Shows the sheet again over what hid it, the keys on `focus` when that
    // is still in it and shown, else on its first field or control.
    void reveal(QWidget *focus = nullptr);

public Q_SLOTS:
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    DraggableSheet(QWidget *window, QWidget *panel, qreal maxPanelWidth, Extent extent);
    void placePanel();

    QWidget *panel_;
    qreal maxPanelWidth_;
    Extent extent_;
    qreal fraction_;
    bool dragging_ = false;
    qreal dragStartY_ = 0;
    qreal dragStartFraction_ = 0;
    bool closing_ = false;
    FocusReturn focusReturn_;
};

// The short bar at the top of a sheet's panel, where a drag starts.
class SheetDragHandle : public QWidget {
public:
    explicit SheetDragHandle(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The title bar of a sheet's panel, in the primary colour; a drag on it
// moves the sheet.
class SheetTitleBar : public QWidget {
public:
    explicit SheetTitleBar(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The panel of the enlarged avatar and the tutorial: a drag handle, a title
// bar in the primary colour with the title and a close button, and the body
// below it, scrollable, with a margin of 16. Opened as a DraggableSheet at
// 90 % of the window's height, between 50 % and 90 %.
class TitledSheetPanel : public QWidget {
    Q_OBJECT
public:
    TitledSheetPanel(const QString &title, QWidget *body, qreal cornerRadius, QWidget *parent = nullptr);

    QWidget *dragHandle() const { return handle_; }
    QWidget *titleBar() const { return titleBar_; }
    SchemeText *titleText() const { return titleText_; }
    QWidget *closeButton() const { return closeButton_; }
    QScrollArea *scrollArea() const { return scrollArea_; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    qreal cornerRadius_;
    QWidget *handle_;
    QWidget *titleBar_;
    SchemeText *titleText_;
    QWidget *closeButton_;
    QScrollArea *scrollArea_;
};

// The "Restore" and "OK" buttons of a filter sheet, side by side and
// sharing the width; the row is returned for the sheet's layout.
QHBoxLayout *filterSheetButtons(QWidget *parent, QPushButton *&restore, QPushButton *&ok);

// Opens a TitledSheetPanel in a DraggableSheet over context's window.
DraggableSheet *openTitledSheet(QWidget *context, const QString &title, QWidget *body, qreal cornerRadius,
                                qreal maxPanelWidth);
// The same with the title in the language of the moment.
DraggableSheet *openTitledSheet(QWidget *context, Message title, QWidget *body, qreal cornerRadius,
                                qreal maxPanelWidth);

// Pushes a page (or a named route) on the navigator while the sheet that
// holds `inSheet` (if any) waits hidden; the sheet shows again when the
// page closes. Without a navigator the page is dropped. pushAboveSheet
// completes with the page's result (none without a navigator).
QCoro::Task<QVariant> pushAboveSheet(QWidget *inSheet, Navigator *navigator, QWidget *page);
QCoro::Task<> pushNamedAboveSheet(QWidget *inSheet, Navigator *navigator, QString route, QVariant argument);

} // namespace trevalo
