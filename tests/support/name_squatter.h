#pragma once
// Another local user (nobody) who binds a configuration's raise-socket name
// first and listens on it, in a process of its own until ended. Needs root.

#include <string>
#include <sys/types.h>

class NameSquatter {
public:
    enum class Answers { LikeTheProgram, Never };

    NameSquatter(const std::string& configPath, Answers answers);
    ~NameSquatter() { end(); }
    NameSquatter(const NameSquatter&) = delete;
    NameSquatter& operator=(const NameSquatter&) = delete;

    // Whether it listens on the name (it could not become the user or bind otherwise).
    bool ready() const { return ready_; }
    // Kills and reaps it: the name is free again.
    void end();

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};
