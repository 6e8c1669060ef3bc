#pragma once

#include "widget/kit/page_scaffold.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace trevalo {

class ExpandableCard;

// Titles and texts in insertion order; a title given again keeps its first
// place and takes the later text.
class OrderedTexts {
public:
    void insert(const QString &title, const QString &text);
    const std::vector<std::pair<QString, QString>> &entries() const { return entries_; }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

// A read-only page of expandable cards, one per entry, in a scrolling list
// centred in the window and at most 800 wide.
class InfoCardsPage : public PageScaffold {
    Q_OBJECT
public:
    // The texts are read again in a new language; the cards keep whether
    // they are open.
    InfoCardsPage(std::function<QString()> title, std::function<OrderedTexts()> texts, bool firstExpanded,
                  bool singleLineTitles, QWidget *parent = nullptr);

    const OrderedTexts &texts() const { return texts_; }
    const QList<ExpandableCard *> &cards() const { return cards_; }
    // The width the list of cards takes.
    QWidget *list() const { return list_; }

private:
    void buildCards();

    std::function<OrderedTexts()> source_;
    bool firstExpanded_;
    bool singleLineTitles_;
    OrderedTexts texts_;
    QList<ExpandableCard *> cards_;
    QWidget *list_ = nullptr;
};

} // namespace trevalo
