#pragma once

#include "model/user.h"
#include "routes/navigator.h"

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

} // namespace trevalo
