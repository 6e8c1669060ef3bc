#pragma once

#include "page/users/info_cards_page.h"

namespace trevalo {

// Frequently asked questions with their answers, every card closed; the
// texts are those of the interface language when the page is made.
class FAQPage : public InfoCardsPage {
    Q_OBJECT
public:
    explicit FAQPage(QWidget *parent = nullptr);
};

} // namespace trevalo
