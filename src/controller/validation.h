#pragma once

#include <QString>

namespace trevalo {

// The e-mail check of the profile forms: "Enter an email" for an empty text,
// "Invalid email" for one that is not name@domain.tld, "" when it passes.
QString emailError(const QString &email);

} // namespace trevalo
