#include "platform/instance_key.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// The folder resolved (links, "..", doubled slashes) and the file's own name;
// the path as given when the folder does not resolve.
std::string resolvedPath(const std::string& configPath) {
    const size_t slash = configPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : configPath.substr(0, slash == 0 ? 1 : slash);
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) return configPath;
    const std::string name = slash == std::string::npos ? configPath : configPath.substr(slash + 1);
    return std::string(resolved) + (resolved[1] == '\0' ? "" : "/") + name;
}

uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}
}  // namespace

InstanceKey instanceKeyOf(const std::string& configPath) {
    const unsigned long long hash = fnv1a(resolvedPath(configPath));
    InstanceKey key;
    char text[64];
    std::snprintf(text, sizeof text, "%016llx.lock", hash);
    key.lockName = text;
    // The user id in the name keeps users' starts apart; it does not keep
    // another user from binding the name (the abstract namespace is shared):
    // each side checks the other's credentials.
    const int n = std::snprintf(text, sizeof text, "halvorine-vivuvoz-%u-%016llx", static_cast<unsigned>(geteuid()),
                                hash);
    key.address.sun_family = AF_UNIX;
    std::memcpy(key.address.sun_path + 1, text, static_cast<size_t>(n));  // sun_path[0] = 0: abstract
    key.addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
    return key;
}

bool peerIsThisUser(int fd, uint32_t* uid) {
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    *uid = peer.uid;
    return known && peer.uid == ::geteuid();
}
