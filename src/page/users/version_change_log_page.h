#pragma once

#include "page/users/info_cards_page.h"

namespace trevalo {

// The released versions, newest first and open, each with what it brought;
// the texts are those of the interface language when the page is made.
class VersionChangeLogPage : public InfoCardsPage {
    Q_OBJECT
public:
    explicit VersionChangeLogPage(QWidget *parent = nullptr);
};

} // namespace trevalo
