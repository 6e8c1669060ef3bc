/*
 * Makes each key on first use in a function-local static, so later calls return the same handle.
 */
#include "routes/app_keys.h"

#include "routes/navigator.h"
#include "widget/kit/custom_snack_bar.h"

namespace trevalo {

GlobalKey<Navigator> &navigatorKey()
{
    static GlobalKey<Navigator> key;
    return key;
}

GlobalKey<ScaffoldMessenger> &scaffoldMessengerKey()
{
    static GlobalKey<ScaffoldMessenger> key;
    return key;
}

} // namespace trevalo
