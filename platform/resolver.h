#pragma once
// Host name resolution that a caller can walk away from. The system resolver
// may take as long as its name servers let it; the lookup runs on a thread of
// its own while the caller waits in slices of at most one second, so a stop
// flag or an overall deadline ends the wait promptly. An abandoned lookup
// finishes on its own thread and its answer is dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core_error.h"
#include "platform/tcp_socket.h"

// Resolves host:port (any family, TCP) in the resolver's order; an IPv6
// literal may be given with or without its URL brackets. Numeric addresses are
// answered at once, names on a resolver thread. NameResolutionFailed when
// nothing usable comes back, ConnectStopped when *limits.stop turned true and
// Timeout when limits.deadline passed before the answer came.
Result<std::vector<ResolvedAddress>> resolveHostWithin(const std::string& host, uint16_t port,
                                                       const WaitLimits& limits);
