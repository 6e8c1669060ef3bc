/*
 * Shows titled texts as expandable cards in one scrolling column. The constructor sets up the
 * scroll area and an empty column, then hands buildCards to the language follower; buildCards asks
 * the stored source for the texts and makes one card per entry. Rebuilding deletes the old cards,
 * so a pointer taken from cards() is good only until the next rebuild.
 */
#include "page/users/info_cards_page.h"

#include "widget/kit/expandable_card.h"
#include "widget/kit/language_follower.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace trevalo {

void OrderedTexts::insert(const QString &title, const QString &text)
{
    // Inserting "A", "B" and "A" again leaves A, with its later text, before B.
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

InfoCardsPage::InfoCardsPage(std::function<QString()> title, std::function<OrderedTexts()> texts, bool firstExpanded,
                             bool singleLineTitles, QWidget *parent)
    : PageScaffold(std::move(title), makeScroller(), parent), source_(std::move(texts)), firstExpanded_(firstExpanded),
      singleLineTitles_(singleLineTitles)
{
    // The cast holds because the constructor passes the result of makeScroller() to the base class
    // as the body.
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
    column->addStretch(1);

    // The list takes the width up to its maximum; the space beyond is shared
    // by both sides.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(0);
    centre->addWidget(list_, 1);
    centre->addStretch(0);
    scroller->setWidget(canvas);
    followLanguage(this, [this] { buildCards(); });
}

void InfoCardsPage::buildCards()
{
    // The open states are remembered by position, not by title, since the titles change with the
    // language.
    QList<bool> expanded;
    // Deleting a card also takes it out of the column, so only the stretch is left and the new
    // cards can be inserted from index 0.
    for (ExpandableCard *card : std::as_const(cards_)) {
        expanded.append(card->isExpanded());
        delete card;
    }
    cards_.clear();
    texts_ = source_ ? source_() : OrderedTexts();
    auto *column = static_cast<QVBoxLayout *>(list_->layout());
    int index = 0;
    for (const auto &[heading, text] : texts_.entries()) {
        // On the first build nothing is remembered, so only card 0 can start open, and only if
        // firstExpanded_ is set.
        const bool open = index < expanded.size() ? expanded.at(index) : (index == 0 && firstExpanded_);
        auto *card = new ExpandableCard(heading, text, open, singleLineTitles_, list_);
        // Above the stretch that closes the column.
        column->insertWidget(index, card);
        cards_.append(card);
        ++index;
    }
}

} // namespace trevalo
