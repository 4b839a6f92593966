/*
 * Reads the host name into a terminated buffer, returning empty on failure.
 */
#include "platform/host_name.h"

#include <climits>
#include <unistd.h>

std::string hostName() {
    char buf[HOST_NAME_MAX + 2] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return std::string(buf);
}
