#pragma once
// Other work on the machine: N busy loops at normal priority in a session of
// their own, whose scheduler autogroup gets nice K. With autogroups on (the
// kernel's default here), a busy session shares the machine with the
// program's session as a whole; a negative K gives it more than half.
#include <string>
#include <sys/types.h>

class CpuHog {
public:
    CpuHog() = default;
    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;
    ~CpuHog() { stop(); }

    // Starts loops busy loops; the autogroup's nice is set to nice. Returns
    // a line saying what was set (or why not) for the report.
    std::string start(int loops, int nice);
    void stop();

private:
    pid_t session_ = -1;  // the session leader; its process group holds the loops
};
