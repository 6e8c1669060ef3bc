#include "controller/validation.h"

#include "generated/l10n.h"

#include <QRegularExpression>

namespace trevalo {

QString emailError(const QString &email)
{
    // ASCII word characters, "." and "-" before the "@"; labels of those and
    // "-", each followed by a ".", then a last label of at least two. ("-"
    // last in a class is literal.)
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_.-]+@([A-Za-z0-9_-]+\\.)+[A-Za-z0-9_-]{2,}$"));
    if (email.isEmpty())
        return S::current().textfieldMailEmpty();
    if (!pattern.match(email).hasMatch())
        return S::current().textfieldMailError();
    return {};
}

} // namespace trevalo
