// The two release entry points, called from a stream thread and the GUI thread
// at once, keep the frames-in-flight counter exact.
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "tests/manager/manager_fixture.h"

namespace {

class FrameReleaseTest : public ManagerTest {};

// A software picture as a stream hands it to the GUI.
FrameBuffer* newPicture(std::size_t len) {
    auto* buffer = new FrameBuffer();
    buffer->data = len ? new uint8_t[len] : nullptr;
    buffer->len = len;
    return buffer;
}

TEST_F(FrameReleaseTest, ConcurrentReleasesKeepTheCounterExact) {
    const int32_t cam = addCameras(1);
    StreamState* owner = object(cam)->current.load();
    constexpr int kPerThread = 2000;
    owner->frames_in_flight = 2 * kPerThread;
    std::thread stream_thread([&] {
        for (int i = 0; i < kPerThread; ++i) cb.on_release_frame(nullptr, -1, owner, av_frame_alloc());
    });
    for (int i = 0; i < kPerThread; ++i) cb.on_release_buffer(nullptr, 999, owner, newPicture(64));
    stream_thread.join();
    EXPECT_EQ(owner->frames_in_flight.load(), 0u);
}

TEST_F(FrameReleaseTest, ReleaseNeverTakesTheCounterBelowZero) {
    const int32_t cam = addCameras(1);
    StreamState* owner = object(cam)->current.load();
    owner->frames_in_flight = 1;
    cb.on_release_buffer(nullptr, cam, owner, newPicture(0));
    cb.on_release_frame(nullptr, cam, owner, av_frame_alloc());
    EXPECT_EQ(owner->frames_in_flight.load(), 0u);
    cb.on_release_buffer(nullptr, cam, owner, nullptr);  // nothing to free
    cb.on_release_frame(nullptr, cam, nullptr, av_frame_alloc());
    EXPECT_EQ(owner->frames_in_flight.load(), 0u);
}

}  // namespace
