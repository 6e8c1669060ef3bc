#include "api/wordpress_connection.h"

#include "api/api_error.h"
#include "controller/global_variables.h"

namespace trevalo {

} // namespace trevalo
