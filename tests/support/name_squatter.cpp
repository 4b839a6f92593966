#include "tests/support/name_squatter.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance_key.h"

namespace {
constexpr uid_t kNobody = 65534;

// In the child: becomes the other user, binds the name and listens, says so
// on ready, then answers each connection like the program would, or none.
[[noreturn]] void squat(const InstanceKey& key, NameSquatter::Answers answers, int ready) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&key.address), key.addressLength) != 0 || listen(fd, 8) != 0)
        _exit(3);
    (void)!write(ready, "x", 1);
    if (answers == NameSquatter::Answers::Never)
        for (;;) pause();
    for (;;) {
        const int conn = accept(fd, nullptr, nullptr);
        if (conn >= 0) {
            (void)!send(conn, &kRaiseAnswer, 1, MSG_NOSIGNAL);
            close(conn);
        }
    }
}
}  // namespace

NameSquatter::NameSquatter(const std::string& configPath, Answers answers) {
    const InstanceKey key = instanceKeyOf(configPath);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) squat(key, answers, ready[1]);
    close(ready[1]);
    char byte = 0;
    ready_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;  // none when it ended first
    close(ready[0]);
}

void NameSquatter::end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
