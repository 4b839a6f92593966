#pragma once
// The filled table of the core's 28 entry points, in slot order.
#include "boundary/core_callbacks.h"

CoreCallbacks makeCoreCallbacks();
