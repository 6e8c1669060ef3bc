/*
 * Returns two fixed English texts through one shared accessor object, created at first use.
 */
#include "generated/l10n.h"

namespace trevalo {

S &S::current()
{
    static S instance;
    return instance;
}

QString S::exerciseNotFound() const
{
    return QStringLiteral("Exercise not available");
}

QString S::foodNotFound() const
{
    return QStringLiteral("Food not available");
}

} // namespace trevalo
