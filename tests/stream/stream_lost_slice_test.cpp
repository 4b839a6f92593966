// A camera whose pictures come without their first slice, played through the
// real engine: the relay of tests/sim/hostile_rtsp.py leaves the first slice
// (and the access unit delimiters) out of a clip coded in 4 slices a picture,
// with a key frame every 25 pictures, and ends the video after a set number
// of pictures. Judged by the pictures the cell gets from what was sent.
#include <algorithm>

#include "core/connection/stream_engine.h"
#include "tests/stream/stream_fixture.h"

namespace {

constexpr int GOP = 25;  // pictures from one key frame to the next in the clip

class StreamLostSliceTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(server_.start({"/sliced=pattern_sliced_320x180.h264"}));
    }

    // Plays `pictures` pictures of the clip through a relay that leaves out
    // the first slice of pictures (mode "all" or "once"); true once the
    // relay took the camera's PLAY.
    bool play(EngineRun& run, const char* mode, int pictures) {
        if (!relay_.start({"--relay", std::to_string(server_.port()), "--drop-first-slice", mode, "--pictures",
                           std::to_string(pictures)}))
            return false;
        if (!run.start("rtsp://127.0.0.1:" + std::to_string(relay_.port()) + "/sliced")) return false;
        return waitUntil([&] { return relay_.countRequests("REQUEST PLAY") > 0; }, 20s);
    }

    bool relayDropped() {
        const std::vector<std::string> lines = relay_.lines();
        return std::find(lines.begin(), lines.end(), "FIRST SLICE DROPPED") != lines.end();
    }

    // Pictures that reached the cell, or that only the cell's load left out.
    static uint64_t picturesShown(EngineRun& run, int camera) {
        const StreamState& s = run.state();
        return RecordingBridge::instance().framesPosted(camera) + s.frames_shed.load() + s.frames_refused.load();
    }

    RtspTestServer server_;
    HostileRtspServer relay_;
};

// Every picture lacks its first slice: the decoder patches each one, and
// after the run of broken pictures the engine hides at first they are shown,
// with a status that says so. The video ends after 3 s of pictures, so any
// picture shown came within those 3 s.
TEST_F(StreamLostSliceTest, PicturesThatAllLackTheirFirstSliceAreShownPatched) {
    constexpr int camera = 71;
    EngineRun run(camera);
    ASSERT_TRUE(play(run, "all", 3 * GOP));
    EXPECT_TRUE(waitUntil([&] { return picturesShown(run, camera) >= 10; }, 20s))
        << picturesShown(run, camera) << " pictures shown of " << 3 * GOP;
    EXPECT_TRUE(RecordingBridge::instance().waitForStatus(camera, "Streaming (damaged pictures)", 10s));
    run.stop();
}

// One key frame without its first slice: the pictures after it are still
// decoded and shown; at most that key frame is lost, not its GOP.
TEST_F(StreamLostSliceTest, AKeyFrameThatLostItsFirstSliceCostsLessThanItsGop) {
    constexpr int camera = 72;
    constexpr int pictures = 4 * GOP;
    EngineRun run(camera);
    ASSERT_TRUE(play(run, "once", pictures));
    ASSERT_TRUE(waitUntil([&] { return relayDropped(); }, 20s));
    // The last picture may wait in the engine for a next packet that never comes.
    const uint64_t wanted = pictures - 3;
    EXPECT_TRUE(waitUntil([&] { return picturesShown(run, camera) >= wanted; }, 20s))
        << picturesShown(run, camera) << " pictures shown of " << pictures;
    run.stop();
    EXPECT_EQ(countStatus(camera, "Streaming (damaged pictures)"), 0);
}

}  // namespace
