#pragma once
// The filled table of the core's 26 entry points, in slot order.
#include "boundary/core_callbacks.h"

CoreCallbacks makeCoreCallbacks();
