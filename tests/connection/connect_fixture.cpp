#include "tests/connection/connect_fixture.h"

#include <arpa/inet.h>
#include <cstring>
#include <utility>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int closedLocalPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
}

CameraRecord simRecord(int port, const std::string& user, const std::string& password) {
    CameraRecord r{};
    std::snprintf(r.name, sizeof r.name, "sim");
    std::snprintf(r.host, sizeof r.host, "127.0.0.1");
    r.onvif_port = static_cast<uint16_t>(port);
    std::snprintf(r.username, sizeof r.username, "%s", user.c_str());
    std::snprintf(r.password, sizeof r.password, "%s", password.c_str());
    r.connect = 1;
    r.grid_profile = -1;
    r.focus_profile = -1;
    r.az_zoom_min = -1.0f;
    return r;
}

void ConnectTest::SetUp() { RecordingBridge::instance().reset(); }

void ConnectTest::TearDown() {
    for (CameraObject* object : objects_) {
        object->wanted = false;
        object->stop_requested = true;
        waitIdle(object, std::chrono::seconds(15));
        stopStream(object);
        ThreadHandle worker;
        {
            MutexLock guard(object->lock);
            worker = std::move(object->connect_worker);
        }
        worker.join();
        endCommandWorker(object);
    }
}

void endCommandWorker(CameraObject* object) {
    // The handle is taken under the lock and joined outside it, as the core's teardown does.
    ThreadHandle worker;
    {
        MutexLock guard(object->control.lock);
        object->control.exit_requested = true;
        worker = std::move(object->control.worker);
    }
    object->control.cond.notify_all();
    worker.join();
}

int32_t ConnectTest::addCameraWith(const CameraRecord& record) {
    Result<CameraObject*> added = addCamera();
    EXPECT_TRUE(added.ok());
    if (!added) return -1;
    object_ = *added;
    objects_.push_back(object_);
    camera_ = cameraObjectCount() - 1;
    RecordingBridge::instance().editState([&](StateSnapshot& s) {
        s.cameras[camera_] = record;
        if (s.camera_count <= camera_) s.camera_count = camera_ + 1;
    });
    object_->wanted = true;
    object_->in_view = true;
    return camera_;
}

void ConnectTest::editRecord(const std::function<void(CameraRecord&)>& edit) {
    RecordingBridge::instance().editState([&](StateSnapshot& s) { edit(s.cameras[camera_]); });
}

bool ConnectTest::waitIdle(CameraObject* object, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (!object->connecting.load()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ConnectTest::engineUrl() {
    StreamState* s = object_->current.load();
    MutexLock guard(s->lock);
    return s->url;
}

bool ConnectTest::anyLogContains(const std::string& text) { return RecordingBridge::instance().hasLog(text); }
