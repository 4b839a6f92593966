#include "core/entry_points.h"

CoreCallbacks makeCoreCallbacks() { return CoreCallbacks{}; }
