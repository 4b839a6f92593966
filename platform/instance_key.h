#pragma once
// The names one configuration file gives its single-instance lock file and
// its raise socket. Both come from the file's resolved path, so two spellings
// of one folder meet, and a start and the running copy derive the same.
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

struct InstanceKey {
    std::string lockName;  // the lock file's name in the runtime folder
    sockaddr_un address{};  // the socket's name in the abstract namespace
    socklen_t addressLength = 0;
};

InstanceKey instanceKeyOf(const std::string& configPath);

// The one byte the running copy answers a later start with.
constexpr char kRaiseAnswer = 'K';

// Whether the other end of a connected local socket runs as this user; *uid
// is its user id (the listener's as it began to listen, a connecting peer's
// as it connected).
bool peerIsThisUser(int fd, uint32_t* uid);
