#include "platform/single_instance.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/error_names.h"
#include "platform/instance_key.h"

RaiseRequest::RaiseRequest(const std::string& configPath) : configPath_(configPath) {}

RaiseRequest::~RaiseRequest() {
    if (fd_ >= 0) ::close(fd_);
}

void RaiseRequest::drop(const std::string& why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    why_ = why;
}

void RaiseRequest::connectOnce() {
    const InstanceKey key = instanceKeyOf(configPath_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        why_ = "cannot make a socket: " + osErrorText(errno);
        return;
    }
    // A local connection is made or refused at once: refused when no one
    // listens (the program is ending, or has not listened yet), EAGAIN when
    // its queue is full.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&key.address), key.addressLength) != 0) {
        noListener_ = errno == ECONNREFUSED;
        drop("the running program does not answer (" + osErrorText(errno) + ")");
        return;
    }
    noListener_ = false;
    // The listener's credentials, as it had them when it began to listen.
    uint32_t uid = 0;
    if (!peerIsThisUser(fd_, &uid)) {
        otherUser_ = true;
        drop("its local socket belongs to another user (uid " + std::to_string(uid) + ")");
        return;
    }
    // The connection is the request: nothing is sent, so the listener never
    // closes with unread bytes, which would reset the answer away.
    reached_ = true;
}

RaiseRequest::Answer RaiseRequest::wait(int waitMs) {
    if (!otherUser_ && fd_ < 0) connectOnce();
    if (otherUser_) return Answer::OtherUser;
    if (fd_ < 0) {
        ::usleep(static_cast<useconds_t>(waitMs) * 1000);
        return Answer::Waiting;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) != 1) {
        why_ = "the running program does not answer";
        return Answer::Waiting;
    }
    char answer = 0;
    if (::recv(fd_, &answer, 1, 0) == 1 && answer == kRaiseAnswer) return Answer::Answered;
    // Closed unanswered: the program stopped listening (it is ending).
    drop("the running program closed the request unanswered");
    return Answer::Waiting;
}
