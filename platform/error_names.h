#pragma once
// The one mapping of errno and resolver results to the core's error names.
#include "foundation/core_error.h"

CoreError errorFromErrno(int err);
// getaddrinfo result (EAI_*) -> error name.
CoreError errorFromResolver(int eai);
