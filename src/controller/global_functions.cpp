#include "controller/global_functions.h"

namespace trevalo {

} // namespace trevalo
