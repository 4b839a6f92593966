#pragma once
// Runs a helper program (simulator, test server) as a child process. The child
// prints "READY <port>" on stdout when it listens; stdout lines are collected.

#include <chrono>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched on PATH when it has no '/').
    bool start(const std::vector<std::string>& argv);
    // The next start gives the child this descriptor as its standard error (-1: the test's own).
    void standardErrorTo(int fd) { stderrFd_ = fd; }
    // Waits for a stdout line starting with prefix; returns the rest of the line.
    bool waitForLine(const std::string& prefix, std::string* rest, std::chrono::milliseconds timeout);
    // Starts and waits for "READY <port>"; returns the port or 0.
    int startAndWaitReady(const std::vector<std::string>& argv,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<std::string> lines();
    void pause();   // SIGSTOP
    void resume();  // SIGCONT
    void stop();    // SIGTERM, then SIGKILL after 3 s; reaps the child
    // Waits for the child to end by itself and reaps it: its wait status, or -1 when it still runs.
    int waitForEnd(std::chrono::milliseconds timeout);
    pid_t pid() const { return pid_; }

private:
    void readLoop(int fd);
    pid_t pid_ = -1;
    int stderrFd_ = -1;
    std::thread reader_;
    std::mutex mu_;
    std::vector<std::string> lines_;
};

// The Debian python that has the gi bindings and our simulators' needs.
std::string systemPython();
std::string simScript(const std::string& name);  // tests/sim/<name>

// A fresh temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Waits for a forked child to end and reaps it: its exit code, 128 + the
// signal that ended it, or -1 when it is not this process's child.
int exitCodeOf(pid_t child);

std::string readWholeFile(const std::string& path);
// The names in folder, sorted, without "." and ".." (empty when it cannot be read).
std::vector<std::string> folderNames(const std::string& folder);
bool writeWholeFile(const std::string& path, const std::string& bytes);
