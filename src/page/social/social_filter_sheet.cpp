/*
 * Builds the form on the feed's filter sheet and keeps it in step with the page, which owns the
 * choices. A tap on a type or on the switch calls a setter of the page; the page emits
 * filtersChanged, and showChoices() copies the stored values back into the controls. Restore and
 * OK both end in finish(), which starts a reload and dismisses the sheet.
 */
#include "page/social/social_filter_sheet.h"

#include "controller/detached.h"
#include "generated/l10n.h"
#include "page/social/social_page.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/focus_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr qreal kSheetMaxWidth = 600;
constexpr qreal kSheetRadius = 20;

} // namespace

SocialFilterSheet::SocialFilterSheet(SocialPage *page, QWidget *parent) : QWidget(parent), page_(page)
{
    setObjectName(QStringLiteral("socialFilterSheet"));
    const S &s = S::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const QStringList labels{s.trainingsSectionLabel(), s.dietSectionLabelPlural(), s.checksSectionLabel()};
    types_ = customToggleButtons(
        this, themedIcon(QStringLiteral("view_list")), page->selectedTypes(),
        [this](int index) {
            // The tap asks for the opposite of the page's stored value, not of what the button
            // shows. value(index) gives false for an index outside the list.
            if (page_)
                page_->setTypeSelected(index, !page_->selectedTypes().value(index));
        },
        labels, s.typePostText());
    types_->setObjectName(QStringLiteral("typeGroup"));
    column->addWidget(types_);
    column->addSpacing(12);

    auto *officialTitle = new QLabel(s.showTrevaloContentTitle(), this);
    officialTitle->setTextFormat(Qt::PlainText);
    officialTitle->setProperty(style::kRole, "titleMedium");
    column->addWidget(officialTitle);
    official_ = new QCheckBox(s.showTrevaloContentDescription(), this);
    official_->setObjectName(QStringLiteral("officialSwitch"));
    official_->setProperty(style::kSwitch, true);
    official_->setCursor(Qt::PointingHandCursor);
    connect(official_, &QCheckBox::toggled, this, [this](bool on) {
        if (page_)
            page_->setShowOnlyOfficial(on);
    });
    column->addWidget(official_);
    column->addSpacing(16);

    // Fills restore_ and ok_, so it has to run before the two connects below.
    column->addLayout(filterSheetButtons(this, restore_, ok_));
    column->addStretch(1);
    connect(restore_, &QPushButton::clicked, this, [this] { finish(true); });
    connect(ok_, &QPushButton::clicked, this, [this] { finish(false); });

    connect(page, &SocialPage::filtersChanged, this, &SocialFilterSheet::showChoices);
    // The signal reports later changes, so the first state is copied by hand.
    showChoices();
}

SocialFilterSheet *SocialFilterSheet::open(SocialPage *page)
{
    if (!page || !page->window())
        return nullptr;
    auto *body = new SocialFilterSheet(page);
    DraggableSheet *sheet = openTitledSheet(page, &S::buttonFilter, body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    body->sheet_ = sheet;
    return body;
}

void SocialFilterSheet::showChoices()
{
    if (!page_)
        return;
    types_->setSelection(page_->selectedTypes());
    // Without the blocker setChecked() would emit toggled and send the value just read back to the
    // page.
    const QSignalBlocker quiet(official_);
    official_->setChecked(page_->showOnlyOfficial());
}

void SocialFilterSheet::finish(bool restore)
{
    if (page_) {
        // The reset comes before the reload, because the query is taken from the choices when page
        // 1 is fetched.
        if (restore)
            page_->restoreFilters();
        startDetached(page_->reloadPosts(), "Filtering the feed");
    }
    if (sheet_)
        sheet_->dismiss();
    dropFocusUnlessKeyboard();
}

} // namespace trevalo
