#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace trevalo {

// Opens links in the system browser or in the program registered for
// their scheme. Tests hand in a fake with setLinkOpener.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Whether some program can open the link.
    virtual QCoro::Task<bool> canOpen(QUrl url) = 0;
    // Hands the link over; false when the platform could not open it.
    virtual bool open(const QUrl &url) = 0;
};

// The one in force; the desktop's form until replaced.
LinkOpener &linkOpener();
// Replaces it; null goes back to the desktop's form.
void setLinkOpener(std::shared_ptr<LinkOpener> opener);

// Asks whether the link can be opened and opens it; false when it cannot
// or the opening fails.
QCoro::Task<bool> openLink(QUrl url);

// Opens the link without waiting for it; shows the failure text in a snack
// message when it cannot be opened.
void openLinkOrSay(QUrl url, QString failure);

} // namespace trevalo
