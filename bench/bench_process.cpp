/*
 * Starts child programs whose stdout is read line by line, and reads CPU time and memory figures
 * from /proc. BenchChild::start forks and points the child's stdout at a pipe and its stdin at
 * /dev/null. It then runs argv and passes each finished line to a callback on a reader thread.
 * stop ends the child, then joins that thread.
 */
#include "bench/bench_process.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

BenchChild::~BenchChild() { stop(); }

bool BenchChild::start(const std::vector<std::string>& argv, std::function<void(const std::string&)> onLine) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of any program run later; dup2 gives the child a stdout
    // copy without that flag, so only the child's program holds the write end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int fd = fds[0];
    reader_ = std::thread([fd, onLine = std::move(onLine)] {
        std::string line;
        char c;
        // Reads one byte at a time until end of file or an error; text after the last newline
        // never reaches onLine.
        while (::read(fd, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            onLine(line);
            line.clear();
        }
        ::close(fd);
    });
    return true;
}

void BenchChild::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // The child gets up to 300 polls 10 ms apart, about 3 s, to exit after SIGTERM before
        // SIGKILL is sent.
        for (int i = 0; i < 300 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10000);
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    // Joined once the child is reaped, when its copy of the pipe's write end is closed.
    if (reader_.joinable()) reader_.join();
}

namespace {
double statCpuSeconds(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces or ')', so fields are counted from the last
    // ')'. An unreadable file gives empty text and so -1.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    unsigned long long utime = 0, stime = 0;
    fields >> utime >> stime;
    // utime and stime are in clock ticks: 250 ticks at 100 per second give 2.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
}  // namespace

double processCpuSeconds(pid_t pid) { return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

double threadCpuSeconds(pid_t pid, pid_t tid) {
    return statCpuSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
}

long peakResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}
