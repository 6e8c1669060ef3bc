#pragma once

#include <nlohmann/json.hpp>

namespace trevalo {

// The wire format: keeps key order, tells integers from reals from texts.
using Json = nlohmann::ordered_json;

} // namespace trevalo
