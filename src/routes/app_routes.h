#pragma once

#include "model/user.h"
#include "routes/navigator.h"
#include "widget/page_scaffold.h"

#include <QMetaType>

// "/profile" may be pushed with a user record as its argument.
Q_DECLARE_METATYPE(trevalo::User)

namespace trevalo {

// The named routes of the frame's navigator.
class AppRoutes {
public:
    // The sixteen routes, built anew at each call. Pages that take the
    // signed-in user read it when the page is built.
    static RouteTable routes();
};

// Stands in for a section's page until that page is built: the section's
// title and, on a page about a user, that user's name.
class SectionPlaceholderPage : public PageScaffold {
    Q_OBJECT
public:
    SectionPlaceholderPage(std::function<QString()> title, QString userName = {}, QWidget *parent = nullptr);

    const QString &userName() const { return userName_; }

private:
    QString userName_;
};

} // namespace trevalo
