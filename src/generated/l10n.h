#pragma once

#include <QString>

namespace trevalo {

// The message accessor: one accessor per message key, looked up in the
// current interface language.
class S {
public:
    static S &current();

    QString exerciseNotFound() const;
    QString foodNotFound() const;
};

} // namespace trevalo
