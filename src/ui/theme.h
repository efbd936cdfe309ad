#pragma once

// The theme lives in ui/theme/; this header keeps older includes working.
#include "ui/theme/theme.h"
