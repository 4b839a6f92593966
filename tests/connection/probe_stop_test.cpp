// A Disconnect while the PTZ or imaging probe waits on a camera that does not
// answer ends the probe within about a second, whichever request stalls
// (ONVIF or the Dahua RPC2 login).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/camera_manager.h"
#include "core/entry_points.h"
#include "tests/connection/connect_fixture.h"

using namespace std::chrono_literals;

namespace {

bool sentOperation(SimCamera& cam, const std::string& operation) {
    for (const auto& op : cam.operations())
        if (op == operation) return true;
    return false;
}

}  // namespace

TEST_F(ConnectTest, DisconnectEndsAStalledProbeRequest) {
    SimCamera cam({"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(closedLocalPort()) + "/stream/{token}"});
    ASSERT_TRUE(cam.ready());
    const CoreCallbacks cb = makeCoreCallbacks();
    for (const char* op :
         {"GetConfigurations", "GetNode", "GetPresets", "GetServices", "GetImagingSettings", "GetMoveOptions"}) {
        ASSERT_TRUE(cam.control({{"clear_log", true}, {"clear_rules", true}}));
        ASSERT_TRUE(cam.addRule({{"op", op}, {"mode", "stall"}, {"seconds", 30}, {"count", 1}}));
        addCameraWith(simRecord(cam.port()));
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return sentOperation(cam, op); }, 15s)) << op;

        cb.on_disconnect(nullptr, camera_);
        // The request layer looks at the stop request at least once a second; the
        // camera's own wait (8 s per receive) must not hold the worker.
        EXPECT_TRUE(waitIdle(3s)) << op;
        EXPECT_TRUE(waitIdle(30s)) << op;
    }
}

namespace {

// A port on 127.0.0.1 that takes connections (the kernel's backlog) but never answers.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port_ = ntohs(a.sin_port);
        }
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

TEST_F(ConnectTest, DisconnectEndsAStalledDahuaLogin) {
    SimCamera cam({"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(closedLocalPort()) + "/stream/{token}"});
    ASSERT_TRUE(cam.ready());
    SilentPort rpc;
    ASSERT_GT(rpc.port(), 0);
    CameraRecord r = simRecord(cam.port());
    r.ptz_protocol = 2;
    r.web_port = rpc.port();
    addCameraWith(r);
    reconnectCamera(camera_, false);
    ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return anyLogContains("engine started"); }, 15s));
    std::this_thread::sleep_for(300ms);  // into the login request
    makeCoreCallbacks().on_disconnect(nullptr, camera_);
    EXPECT_TRUE(waitIdle(3s));
    EXPECT_TRUE(waitIdle(30s));
    EXPECT_TRUE(anyLogContains("Dahua RPC login failed (ConnectStopped)"));
}
