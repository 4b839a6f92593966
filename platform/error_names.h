#pragma once
// The one mapping of errno and resolver results to the core's error names,
// and the operating system's own words for a failure shown to the user.
#include <string>

#include "foundation/core_error.h"

CoreError errorFromErrno(int err);
// getaddrinfo result (EAI_*) -> error name.
CoreError errorFromResolver(int eai);
// The system's text for an errno value ("No space left on device" for ENOSPC).
std::string osErrorText(int err);
// The system's text for an error that came from errno; the error's name for
// the program's own errors.
std::string errorReason(CoreError e);
