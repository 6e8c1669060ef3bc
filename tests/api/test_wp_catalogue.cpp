#include "support/api_fixture.h"

using namespace trevalo;
using namespace trevalo::testing;
