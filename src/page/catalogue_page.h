#pragma once

#include "widget/kit/catalogue_view.h"
#include "widget/kit/page_scaffold.h"

#include <QList>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace trevalo {

// The frame of a catalogue page: the title with the shown count, the
// layout switch, the search field with its Filter button, the wait for a
// running catalogue download, the cards, and the three modes (browse,
// multi-select with Confirm, single pick). A page built on it says how to
// copy its catalogue, filter and sort it, paint its cards, open its filter
// sheet and open an entry in browse mode.
//
// Results, through the navigator: a confirmed multi-selection pops with a
// QList<int> of ids in pick order; a single pick pops with the int id;
// browse mode and the back action give nothing.
class CatalogueListPage : public PageScaffold, protected CatalogueCards {
    Q_OBJECT
public:
    struct Setup {
        std::function<QString()> sectionTitle; // the title before " (count)"
        std::function<QString()> searchHint;
        qreal gridAspect = 0.7; // cell width to height
        qreal listAspect = 4.0;
        bool multiSelect = false; // taps choose; Confirm returns the ids
        bool singlePick = false;  // a tap returns its id at once (wins over multiSelect)
    };

    // How often the wait looks at the download again.
    static constexpr int kWaitRecheckMs = 2000;

    QString searchText() const { return searchText_; }
    // The search text as titles are compared: lower-case, accent-free.
    const QString &searchKey() const { return searchKey_; }
    bool isWaiting() const { return waiting_; }
    bool isGridLayout() const { return view_->layoutKind() == CatalogueView::Layout::Grid; }
    const QList<int> &chosenIds() const { return chosen_; }
    // Indexes into the catalogue copy, in the order shown.
    const std::vector<int> &shownRows() const { return model_->rows(); }
    int shownCount() const { return int(model_->rows().size()); }

    CatalogueView *view() const { return view_; }
    CatalogueModel *model() const { return model_; }
    QLineEdit *searchField() const { return search_; }
    QPushButton *filterButton() const { return filter_; }
    QToolButton *layoutButton() const { return layoutButton_; }
    // Shown in the cards' place while none is shown.
    QLabel *noResultsText() const { return noResults_; }
    // Null outside multi-select mode.
    QPushButton *confirmButton() const { return confirm_; }

    // Taps the card in that shown row, as a click would.
    void tapRow(int row);
    void toggleLayout();
    // Confirm in multi-select mode.
    void confirm();
    // Filters and sorts again and redraws: call after a filter changes.
    void refresh();

protected:
    CatalogueListPage(Setup setup, QWidget *parent);
    ~CatalogueListPage() override;

    // Starts the wait for the catalogue; call at the end of the page's
    // constructor. The first look is at once.
    void startWaiting();

    // Whether the page must keep waiting: the process-wide list is empty and
    // its download runs.
    virtual bool catalogueDownloading() const = 0;
    // Copies the process-wide list when the wait ends.
    virtual std::shared_ptr<const CatalogueEntries> takeCatalogue() = 0;
    // The shown rows: indexes into the copy that pass the search key and
    // the page's filters, sorted by its sort key.
    virtual std::vector<int> filterAndSort() const = 0;
    // The page's filter sheet.
    virtual void openFilters() = 0;
    // The page a browse tap pushes: the shown entries and the tapped row.
    virtual QWidget *detailPage(const std::vector<int> &shownRows, int row) = 0;

    // The copy taken when the wait ended (null before).
    const CatalogueEntries *catalogue() const { return catalogue_.get(); }
    // Takes the keyboard focus from the search field.
    void dropFocus();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> waitForCatalogue();
    void finishWaiting();
    void catalogueReplaced();
    void setSearchText(const QString &text);
    void updateSearchIcon();
    void updateSearchTexts();
    void updateNoResults();
    void updateConfirm();
    void updateLayoutIcon();
    QString titleText() const;
    void updateTitle();

    Setup setup_;
    bool waiting_ = true;
    QString searchText_;
    QString searchKey_;
    QList<int> chosen_;
    std::shared_ptr<const CatalogueEntries> catalogue_;

    CatalogueModel *model_;
    CatalogueView *view_;
    QStackedWidget *stack_;
    QLineEdit *search_;
    QAction *searchIcon_ = nullptr;
    QAction *clearAction_ = nullptr;
    QPushButton *filter_;
    QToolButton *layoutButton_;
    QLabel *noResults_ = nullptr;
    QPushButton *confirm_ = nullptr;
};

} // namespace trevalo
