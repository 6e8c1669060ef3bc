#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace trevalo {

class DraggableSheet;
class Pager;
class ViewerBarTitle;

// The panel of a viewer sheet: a drag handle, a title bar in the primary
// colour with its title and a close button, and the body filling the rest.
class ViewerSheetPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 20;
    static constexpr qreal kMaxWidth = 640;

    ViewerSheetPanel(QString title, QWidget *body, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

    QWidget *dragHandle() const { return handle_; }
    QWidget *titleBar() const { return titleBar_; }
    QToolButton *closeButton() const { return closeButton_; }
    QWidget *body() const { return body_; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *handle_;
    QWidget *titleBar_;
    ViewerBarTitle *title_;
    QToolButton *closeButton_;
    QWidget *body_;
};

// Opens the panel in a modal sheet over context's window, at 0.9 of its
// height and draggable between 0.5 and 0.9; the close button and the drag
// areas work. Null (and the panel deleted) when context has no window.
DraggableSheet *openViewerSheet(QWidget *context, ViewerSheetPanel *panel);

// The back and forward buttons of a paged viewer at the two ends of a row,
// each disabled when there is nothing in its direction.
class NavigationRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 30;

    explicit NavigationRow(QWidget *parent = nullptr);

    QToolButton *backButton() const { return back_; }
    QToolButton *forwardButton() const { return forward_; }
    // Enables the buttons for the item at index of count.
    void setPosition(int index, int count);

Q_SIGNALS:
    // -1 for back, +1 for forward.
    void stepRequested(int step);

private:
    QToolButton *back_;
    QToolButton *forward_;
};

// An icon button of the viewers' navigation rows (icon size 30).
QToolButton *navigationButton(const QString &iconName, QWidget *parent);

// The photos of a check one at a time in a pager, the counter "i/n" as the
// panel's title and the navigation row below. The start index is clamped to
// the list; an empty list shows no page and no counter.
class PhotoViewer : public ViewerSheetPanel {
    Q_OBJECT
public:
    PhotoViewer(QStringList urls, int index, QWidget *parent = nullptr);

    const QStringList &urls() const { return urls_; }
    int currentIndex() const { return current_; }
    Pager *pager() const { return pager_; }
    NavigationRow *navigation() const { return navigation_; }

    // Slides one photo back (-1) or forward (+1) when there is one.
    void navigate(int step);

private:
    void follow(int index);

    QStringList urls_;
    int current_ = 0;
    Pager *pager_;
    NavigationRow *navigation_;
};

// The photo viewer over context, at index; nothing for an empty list.
DraggableSheet *openPhotoViewer(QWidget *context, QStringList urls, int index);

} // namespace trevalo
