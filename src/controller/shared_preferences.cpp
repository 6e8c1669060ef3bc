#include "controller/shared_preferences.h"

#include "controller/global_variables.h"

namespace trevalo {

} // namespace trevalo
