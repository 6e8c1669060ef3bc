/*
 * Builds two sheets: one edits the activity list's filters, the other picks a calendar time scale.
 * The filter sheet keeps no filter values of its own: its controls write to the page, and the
 * page's filtersChanged signal runs showChoices, which sets the controls from the page's filters
 * again. Page and sheet are held through guarded pointers, as either may be gone when a button is
 * clicked. Restore and OK both end in finish, while a time-scale button hands over its minutes and
 * then dismisses its sheet.
 */
#include "page/activities/activity_filter_sheet.h"

#include "generated/l10n.h"
#include "page/activities/activity_list.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/radio_role.h"
#include "widget/kit/scroll_wheel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr qreal kSheetMaxWidth = 600;
constexpr qreal kSheetRadius = 20;
constexpr int kIconSide = 24;

} // namespace

// The page must not be null here, since its filters are read while the toggles are built; open
// checks this first. Later uses go through page_, which turns null when the page is destroyed.
ActivityFilterSheet::ActivityFilterSheet(ActivityList *page, QWidget *parent) : QWidget(parent), page_(page)
{
    setObjectName(QStringLiteral("activityFilterSheet"));
    const S &s = S::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *caption = new QLabel(s.activityFieldResponsible(), this);
    caption->setTextFormat(Qt::PlainText);
    column->addWidget(caption);
    auto *responsibleRow = new QHBoxLayout;
    responsibleRow->setSpacing(8);
    responsibleRow->addWidget(new TintedSvgIcon(QStringLiteral(":/assets/fitness/trainer.svg"),
                                                QSizeF(kIconSide, kIconSide),
                                                [](const WidgetColors &c) { return c.onSurface; }, this));
    responsible_ = new QComboBox(this);
    responsible_->setObjectName(QStringLiteral("responsibleField"));
    nameComboBox(responsible_, s.activityFieldResponsible());
    responsible_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    leaveWheelToPage(responsible_);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // showChoices can set the index without writing the filter back to the page.
    connect(responsible_, &QComboBox::activated, this, [this](int index) {
        if (page_ && index >= 0)
            page_->setResponsibleFilter(responsible_->itemText(index));
    });
    responsibleRow->addWidget(responsible_, 1);
    column->addLayout(responsibleRow);
    column->addSpacing(12);

    signedUp_ = customToggleButtons(
        this, themedIcon(QStringLiteral("person")), page->filters().signedUp,
        [this](int index) {
            if (page_)
                page_->toggleSignedUpFilter(index);
        },
        {s.inscriptionInscribed(), s.inscriptionDontInscribed()}, s.inscriptionInscription());
    signedUp_->setObjectName(QStringLiteral("signedUpGroup"));
    column->addWidget(signedUp_);
    column->addSpacing(12);

    state_ = customToggleButtons(
        this, themedIcon(QStringLiteral("visibility")), page->filters().state,
        [this](int index) {
            if (page_)
                page_->toggleStateFilter(index);
        },
        {s.activityStateActive(), s.activityStateInactive()}, s.activityStateLabel());
    state_->setObjectName(QStringLiteral("stateGroup"));
    column->addWidget(state_);
    column->addSpacing(16);

    // restore_ and ok_ have no value until this call fills them, so their clicks can be connected
    // only after it.
    column->addLayout(filterSheetButtons(this, restore_, ok_));
    column->addStretch(1);
    connect(restore_, &QPushButton::clicked, this, [this] { finish(true); });
    connect(ok_, &QPushButton::clicked, this, [this] { finish(false); });

    connect(page, &ActivityList::filtersChanged, this, &ActivityFilterSheet::showChoices);
    // The drop-down is still empty at this point; this first call gives it its names and its
    // chosen entry.
    showChoices();
}

ActivityFilterSheet *ActivityFilterSheet::open(ActivityList *page)
{
    if (!page || !page->window())
        return nullptr;
    auto *body = new ActivityFilterSheet(page);
    DraggableSheet *sheet = openTitledSheet(page, &S::buttonFilter, body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    // The sheet exists only once the body has been handed over, so the constructor cannot set
    // this. finish skips the dismissal while it is null.
    body->sheet_ = sheet;
    return body;
}

void ActivityFilterSheet::showChoices()
{
    if (!page_)
        return;
    const QStringList authors = page_->responsibles();
    {
        // Clearing and refilling moves the current index through values nobody chose; the blocker
        // keeps the signals of those steps from going out.
        const QSignalBlocker quiet(responsible_);
        QStringList shown;
        for (int i = 0; i < responsible_->count(); ++i)
            shown << responsible_->itemText(i);
        // The items are rebuilt only when the names or their order differ, so a mere change of
        // filter leaves the list in place.
        if (shown != authors) {
            responsible_->clear();
            responsible_->addItems(authors);
        }
        // A chosen author missing from this week shows no value.
        const QString chosen = page_->filters().responsible;
        // indexOf gives -1 for a missing name, which setCurrentIndex takes as no choice: with
        // authors a and b, a chosen b gives 1 and a chosen c gives -1.
        responsible_->setCurrentIndex(chosen.isEmpty() ? -1 : int(authors.indexOf(chosen)));
    }
    signedUp_->setSelection(page_->filters().signedUp);
    state_->setSelection(page_->filters().state);
}

// Restore resets the page's filters and OK applies them. The sheet closes either way, even when
// the page is already gone.
void ActivityFilterSheet::finish(bool restore)
{
    if (page_) {
        if (restore)
            page_->resetFilters();
        else
            page_->applyFilters();
    }
    if (sheet_)
        sheet_->dismiss();
    dropFocusUnlessKeyboard();
}

DraggableSheet *openTimeScaleSheet(QWidget *context, int currentMinutes, std::function<void(int)> chosen)
{
    if (!context || !context->window())
        return nullptr;
    const S &s = S::current();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("timeScaleSheet"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The buttons are gathered first and connected later, because their click handler needs the
    // sheet, which cannot be opened until its body is built.
    QList<std::pair<int, QPushButton *>> buttons;
    for (int minutes : {15, 30, 60}) {
        auto *button = new QPushButton(QString::number(minutes) + QLatin1Char(' ') + s.textMinutes(), body);
        button->setObjectName(QStringLiteral("scale%1Button").arg(minutes));
        button->setProperty("toggle", true);
        button->setCheckable(true);
        readAsRadioButton(button);
        // A current value other than 15, 30 or 60 leaves all three unchecked.
        button->setChecked(minutes == currentMinutes);
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(button);
        buttons.append({minutes, button});
    }
    column->addStretch(1);
    DraggableSheet *sheet = openTitledSheet(context, &S::calendarTimeScale, body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    // The callback runs before the dismissal and may itself cause the sheet to be destroyed, so
    // the handler asks the guard again afterwards.
    QPointer<DraggableSheet> guard(sheet);
    for (const auto &[minutes, button] : std::as_const(buttons)) {
        // The handler holds its own copies of the callback and the minutes, as it runs long after
        // this function has returned. With body as the context, the connection ends when body is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, body, [guard, chosen, minutes] {
            if (chosen)
                chosen(minutes);
            if (guard)
                guard->dismiss();
        });
    }
    return sheet;
}

} // namespace trevalo
