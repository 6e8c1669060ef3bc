#pragma once

#include <QCoro/QCoroTask>

namespace trevalo {

// The bot check that sign-in, registration and the recovery code request
// await. The desktop has no bot-check service: it answers true.
class RecaptchaService {
public:
    static QCoro::Task<bool> isNotABot();
};

} // namespace trevalo
