/*
 * Runs busy shell loops in a session of their own and sets the nice of that session's scheduler
 * autogroup. stop kills the whole process group and reaps the leader.
 */
#include "bench/cpu_hog.h"

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

std::string CpuHog::start(int loops, int nice) {
    if (loops <= 0) return "no hog";
    session_ = ::fork();
    if (session_ < 0) return "hog: fork failed";
    if (session_ == 0) {
        ::setsid();
        // Each (while :; do :; done) & spins forever in a subshell; wait keeps the leader alive
        // beside them.
        const std::string script = "for i in $(seq " + std::to_string(loops) +
                                   "); do (while :; do :; done) & done; wait";
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The child's setsid makes a new autogroup: wait until it has one of its own.
    const std::string path = "/proc/" + std::to_string(session_) + "/autogroup";
    std::string mine, its;
    std::getline(std::ifstream("/proc/self/autogroup"), mine);
    // Up to 200 reads 5 ms apart, about 1 s, comparing only the text before the first space.
    for (int i = 0; i < 200; ++i) {
        std::getline(std::ifstream(path), its);
        if (!its.empty() && its.substr(0, its.find(' ')) != mine.substr(0, mine.find(' '))) break;
        ::usleep(5000);
    }
    // The nice is written even if the wait ran out; the reread line goes into the report.
    std::ofstream(path) << nice;
    std::string now;
    std::getline(std::ifstream(path), now);
    return "hog: " + std::to_string(loops) + " busy loops, " + (now.empty() ? "no autogroup" : now);
}

// A negative pid signals the whole process group, which setsid made the leader's.
void CpuHog::stop() {
    if (session_ <= 0) return;
    ::kill(-session_, SIGKILL);
    int status = 0;
    ::waitpid(session_, &status, 0);
    session_ = -1;
}
