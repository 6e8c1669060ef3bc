#pragma once

#include "widget/kit/language_follower.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace trevalo {

class OutlinedLineEdit;

// What names and says one kind of numbered page.
struct NumberedPagesKind {
    // The object names: "training" and "Day" give trainingDays (the view),
    // trainingAddDay, trainingDayTabs, trainingDayPages, trainingDayPage,
    // trainingDayName, trainingDayNameError, trainingDayLeft, ...
    QString post;
    QString unit;
    // The tabs ("<label> 1", ...), the name fields and the names of new pages.
    Message label;
    // The add button, and whether it shows the pointing hand.
    Message addText;
    bool addHandCursor = false;
};

// The pages of a post editor as numbered tabs over stacked pages of one
// shared height, each page opening with its name field. In edit mode pages
// are added (named by their number), moved to either side and removed. Every
// change, a mode change and a language change build the pages anew and show
// the page asked for. A use keeps the data and builds the rest of a page.
class NumberedPagesView : public QWidget {
    Q_OBJECT
public:
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    // The data was replaced: shows it from its first page.
    void reload();
    // Marks the names that are wrong and shows one of them; false then.
    virtual bool validate() = 0;

    virtual int pageCount() const = 0;
    int currentPage() const;
    void setCurrentPage(int page);
    // The shared height of the pages.
    int pagesHeight() const;

    void addPage();
    // Swaps the page with the one at `to`, which is then shown.
    void movePage(int page, int to);
    void removePage(int page);

    // The widgets shown now (null when out of range).
    QTabBar *tabBar() const;
    QPushButton *addButton() const;
    QWidget *page(int page) const;
    OutlinedLineEdit *nameField(int page) const;
    QLabel *nameError(int page) const;

Q_SIGNALS:
    void rebuilt();

protected:
    NumberedPagesView(NumberedPagesKind kind, QWidget *parent);

    // The data behind the pages.
    virtual QString pageName(int page) const = 0;
    virtual void nameEdited(int page, const QString &text) = 0;
    virtual void appendPage(const QString &name) = 0;
    virtual void swapPages(int a, int b) = 0;
    virtual void erasePage(int page) = 0;
    // Before reload() shows the replaced data.
    virtual void dataReplaced() {}
    // The least height of the pages.
    virtual int leastPagesHeight() const = 0;
    // A rebuild of `count` pages starts: the use drops the widgets it kept.
    virtual void rebuildStarts(int count) = 0;
    // Adds the page's own parts under its name.
    virtual void buildPageBody(int page, QVBoxLayout *column, QWidget *pageWidget) = 0;

    // Builds the pages anew and shows `show` (clamped).
    void rebuild(int show);
    void changeEvent(QEvent *event) override;

private:
    struct Shown {
        QPointer<QWidget> page;
        QPointer<OutlinedLineEdit> name;
        QPointer<QLabel> nameError;
    };

    QString partName(const char *part) const;
    QWidget *buildPage(int page, QWidget *parent);
    // Gives the keys back after a rebuild took them from the old widgets.
    void refocus(const QString &name);

    const NumberedPagesKind kind_;
    bool editing_ = false;
    QPointer<QWidget> content_;
    QPointer<QTabBar> tabs_;
    QPointer<QStackedWidget> pages_;
    QPointer<QPushButton> add_;
    std::vector<Shown> shown_;
};

} // namespace trevalo
