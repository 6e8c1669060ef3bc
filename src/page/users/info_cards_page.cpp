#include "page/users/info_cards_page.h"

#include "widget/expandable_card.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace trevalo {

void OrderedTexts::insert(const QString &title, const QString &text)
{
    for (auto &[existing, body] : entries_) {
        if (existing == title) {
            body = text;
            return;
        }
    }
    entries_.emplace_back(title, text);
}

namespace {

constexpr int kMaxListWidth = 800;

QScrollArea *makeScroller()
{
    auto *scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroller;
}

} // namespace

InfoCardsPage::InfoCardsPage(std::function<QString()> title, OrderedTexts texts, bool firstExpanded,
                             bool singleLineTitles, QWidget *parent)
    : PageScaffold(std::move(title), makeScroller(), parent), texts_(std::move(texts))
{
    auto *scroller = static_cast<QScrollArea *>(body());
    auto *canvas = new QWidget;
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);

    list_ = new QWidget(canvas);
    list_->setObjectName(QStringLiteral("cardList"));
    list_->setMaximumWidth(kMaxListWidth);
    auto *column = new QVBoxLayout(list_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    bool first = true;
    for (const auto &[heading, text] : texts_.entries()) {
        auto *card = new ExpandableCard(heading, text, first && firstExpanded, singleLineTitles, list_);
        column->addWidget(card);
        cards_.append(card);
        first = false;
    }
    column->addStretch(1);

    // The list takes the width up to its maximum; the space beyond is shared
    // by both sides.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(0);
    centre->addWidget(list_, 1);
    centre->addStretch(0);
    scroller->setWidget(canvas);
}

} // namespace trevalo
