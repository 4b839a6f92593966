#pragma once
// The names one configuration file gives its single-instance lock file and
// its raise socket. Both come from the file's resolved path, so two spellings
// of one folder meet, and a start and the running copy derive the same.
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

struct InstanceKey {
    std::string lockName;  // the lock file's name in the runtime folder
    sockaddr_un address{};  // the socket's name in the abstract namespace
    socklen_t addressLength = 0;
};

InstanceKey instanceKeyOf(const std::string& configPath);
