// A name server that never answers cannot hold a request past a stop or the
// overall limit: the lookup is abandoned, not waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/camera_manager.h"
#include "core/connection/http_client.h"
#include "core/connection/onvif_connect.h"
#include "core/entry_points.h"
#include "platform/resolver.h"
#include "tests/connection/connect_fixture.h"
#include "tests/connection/hanging_resolver.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Raises the flag after the delay, from another thread.
class DelayedStop {
public:
    // The thread starts as soon as the object is built. The destructor joins it, so the flag must
    // outlive the object, which is why each test declares the flag first.
    DelayedStop(std::atomic<bool>& flag, std::chrono::milliseconds delay)
        : thread_([&flag, delay] {
              std::this_thread::sleep_for(delay);
              flag = true;
          }) {}
    ~DelayedStop() { thread_.join(); }

private:
    std::thread thread_;
};

// Well below the hanging lookup's 20 s, well above the one-second slices.
constexpr auto PROMPTLY = 5s;

}  // namespace

// Numeric literals, a bracketed IPv6 one included, resolve without asking any name server. An
// empty host fails with NameResolutionFailed.
TEST(Resolver, NumericHostsNeedNoNameServer) {
    for (const char* host : {"127.0.0.1", "::1", "[::1]"}) {
        Result<std::vector<ResolvedAddress>> r = resolveHostWithin(host, 80, WaitLimits{});
        ASSERT_TRUE(r.ok()) << host;
        ASSERT_FALSE(r->empty()) << host;
    }
    EXPECT_EQ(resolveHostWithin("", 80, WaitLimits{}).error(), CoreError::NameResolutionFailed);
}

TEST(Resolver, StopAndDeadlineAbandonAHangingLookup) {
    std::atomic<bool> stop{false};
    // The deadline is fixed here, before the loop. The stop case runs first and takes about 300
    // ms, so the deadline case ends roughly 1.2 s after it starts.
    WaitLimits stopped;
    stopped.stop = &stop;
    WaitLimits limited;
    limited.deadline = Clock::now() + 1500ms;
    struct Case {
        const char* why;
        const WaitLimits* limits;
        CoreError expected;
    } cases[] = {{"stop", &stopped, CoreError::ConnectStopped}, {"deadline", &limited, CoreError::Timeout}};
    for (const Case& c : cases) {
        // stop stays true after the first case. The deadline case's limits hold no stop pointer,
        // so that does not cut it short.
        DelayedStop stopper(stop, 300ms);
        const Clock::time_point t0 = Clock::now();
        Result<std::vector<ResolvedAddress>> r = resolveHostWithin(HANGING_HOST, 80, *c.limits);
        EXPECT_LT(Clock::now() - t0, PROMPTLY) << c.why;
        ASSERT_FALSE(r.ok()) << c.why;
        EXPECT_EQ(r.error(), c.expected) << c.why;
    }
}

// The lookup of HANGING_HOST would block for 20 s; the raised flag must end the request with
// ConnectStopped in less than PROMPTLY.
TEST(Resolver, StopEndsAnHttpRequestStuckInNameResolution) {
    std::atomic<bool> stop{false};
    DelayedStop stopper(stop, 300ms);
    const Clock::time_point t0 = Clock::now();
    HttpResponse r = httpPost(std::string("http://") + HANGING_HOST + "/onvif/device_service", "text/plain", "x",
                              &stop);
    EXPECT_LT(Clock::now() - t0, PROMPTLY);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, CoreError::ConnectStopped);
}

// The log line shows the connect has reached the request to the hanging host, and the sleep puts
// the disconnect inside the lookup. A connect ended this way must not be reported as a failed
// connect.
TEST_F(ConnectTest, DisconnectEndsAConnectWhoseNameServerHangs) {
    CameraRecord r = simRecord(80);
    // snprintf copies the name into the fixed-size host field and truncates rather than overruns
    // if it is too long.
    std::snprintf(r.host, sizeof r.host, "%s", HANGING_HOST);
    addCameraWith(r);
    reconnectCamera(camera_, false);
    ASSERT_TRUE(RecordingBridge::instance().waitFor(
        [&] { return anyLogContains(std::string("[core] onvif getProfiles: http://") + HANGING_HOST); }, 10s));
    std::this_thread::sleep_for(200ms);  // into the lookup
    makeCoreCallbacks().on_disconnect(nullptr, camera_);
    const Clock::time_point t0 = Clock::now();
    EXPECT_TRUE(waitIdle(30s));
    EXPECT_LT(Clock::now() - t0, PROMPTLY);
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);
}
