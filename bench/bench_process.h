#pragma once
// Child processes of the benchmark: the RTSP test server and FFmpeg's CLI.
#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class BenchChild {
public:
    ~BenchChild();
    // Starts argv; each stdout line goes to onLine (on a reader thread).
    bool start(const std::vector<std::string>& argv, std::function<void(const std::string&)> onLine);
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::thread reader_;
};

// User + system CPU seconds of a running process (from /proc), -1 on failure.
double processCpuSeconds(pid_t pid);
// The same for one thread of it (the main thread has tid == pid).
double threadCpuSeconds(pid_t pid, pid_t tid);
// Resident memory of a running process in KiB (VmRSS), -1 on failure.
long residentKiB(pid_t pid);
// Peak resident memory of this process in KiB (VmHWM).
long peakResidentKiB();
