/*
 * Completes with true without waiting on anything, so awaiting callers proceed.
 */
#include "controller/recaptcha_controller.h"

namespace trevalo {

QCoro::Task<bool> RecaptchaService::isNotABot()
{
    co_return true;
}

} // namespace trevalo
