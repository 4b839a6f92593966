// RTSP inputs and their stream description: a description with the codecs'
// parameter sets is probed only up to the first frame, one without them (the
// relay leaves them out) is probed as before; both play video and audio,
// record valid files from the first key frame, and follow a stream whose
// size changes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/connection/stream_description.h"
#include "core/connection/stream_engine.h"
#include "tests/stream/stream_fixture.h"

namespace {

RtspTestServer* server = nullptr;
HostileRtspServer* relay = nullptr;  // the same mounts, without sprop fields
TempDir* out = nullptr;

class StreamDescribeTest : public StreamTest {
protected:
    static void SetUpTestSuite() {
        out = new TempDir;
        server = new RtspTestServer;
        ASSERT_TRUE(server->start({"/aac=red_320x240.h264,tone_44k.aac", "/hevc=red_320x240.h265,tone.alaw",
                                   "/pcmu=red_320x240.h264,tone.ulaw", "/sizes=sizes_320_160.h264"}));
        relay = new HostileRtspServer;
        ASSERT_TRUE(relay->start({"--relay", std::to_string(server->port())}));
    }
    static void TearDownTestSuite() {
        delete relay;
        delete server;
        delete out;
        relay = nullptr;
        server = nullptr;
    }
};

std::string urlOf(const std::string& mount, bool viaRelay) {
    if (!viaRelay) return server->url(mount);
    return "rtsp://127.0.0.1:" + std::to_string(relay->port()) + mount;
}

std::string openLine(int camera, bool viaRelay) {
    return "[stream] camera " + std::to_string(camera) +
           (viaRelay ? ": stream description without codec parameters; probing"
                     : ": codec parameters from the stream description; probing the first frame");
}

// Frame sizes seen per camera, in order of first appearance.
struct SizeLog {
    std::mutex mu;
    std::map<int, std::vector<std::pair<int, int>>> sizes;
    void install() {
        RecordingBridge::instance().frameObserver = [this](const BridgeFrame& f) {
            std::lock_guard<std::mutex> g(mu);
            auto& list = sizes[f.camera];
            if (list.empty() || list.back() != std::make_pair(f.width, f.height)) list.push_back({f.width, f.height});
            return true;
        };
    }
    std::vector<std::pair<int, int>> of(int camera) {
        std::lock_guard<std::mutex> g(mu);
        return sizes[camera];
    }
};

uint32_t bigEndian32(const std::string& d, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(d[at + i]);
    return v;
}

// Width and height in an MP4 file's first track header (what the recorder
// wrote, not what a reader finds by decoding); 0x0 when there is none.
std::pair<int, int> mp4TrackSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t at = d.find("tkhd");
    if (at == std::string::npos || at < 4) return {0, 0};
    const size_t end = at - 4 + bigEndian32(d, at - 4);
    if (end > d.size() || end < at + 8) return {0, 0};
    return {static_cast<int>(bigEndian32(d, end - 8) >> 16), static_cast<int>(bigEndian32(d, end - 4) >> 16)};
}

struct PlayCase {
    const char* mount;
    bool viaRelay;
    const char* decoder;
    const char* audio;  // the "[stream] audio: ..." line
};

TEST(StreamDescription, ParameterSetsAreFoundInAnnexBBytes) {
    const int h264[] = {7, 8};
    const int hevc[] = {32, 33, 34};
    const uint8_t spsPps[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xce};
    const uint8_t spsOnly[] = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x0d};
    const uint8_t vpsSpsPps[] = {0, 0, 1, 0x40, 1, 0, 0, 1, 0x42, 1, 0, 0, 1, 0x44, 1};
    EXPECT_TRUE(hasNalTypes(spsPps, sizeof spsPps, false, h264, 2));
    EXPECT_FALSE(hasNalTypes(spsOnly, sizeof spsOnly, false, h264, 2));
    EXPECT_TRUE(hasNalTypes(vpsSpsPps, sizeof vpsSpsPps, true, hevc, 3));
    EXPECT_FALSE(hasNalTypes(vpsSpsPps, 10, true, hevc, 3));  // cut before the PPS
    EXPECT_FALSE(hasNalTypes(spsPps, sizeof spsPps, true, hevc, 3));
    EXPECT_FALSE(hasNalTypes(nullptr, 0, false, h264, 2));
}

TEST_F(StreamDescribeTest, WithAndWithoutParameterSetsVideoAndAudioPlay) {
    const std::vector<PlayCase> cases = {
        {"/aac", false, "h264", "aac 44100 Hz"},  {"/aac", true, "h264", "aac 44100 Hz"},
        {"/hevc", false, "hevc", "pcm_alaw 8000 Hz"}, {"/hevc", true, "hevc", "pcm_alaw 8000 Hz"},
        {"/pcmu", false, "h264", "pcm_mulaw 8000 Hz"}, {"/pcmu", true, "h264", "pcm_mulaw 8000 Hz"},
    };
    SizeLog sizes;
    sizes.install();
    std::vector<std::unique_ptr<EngineRun>> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        runs.push_back(std::make_unique<EngineRun>(static_cast<int>(40 + i)));
        ASSERT_TRUE(runs.back()->start(urlOf(cases[i].mount, cases[i].viaRelay)));
    }
    auto& bridge = RecordingBridge::instance();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (size_t i = 0; i < cases.size(); ++i) {
                const int camera = static_cast<int>(40 + i);
                if (bridge.framesPosted(camera) < 10 || bridge.audioFrames(camera) < 10) return false;
            }
            return true;
        },
        20s));
    runs.clear();
    for (size_t i = 0; i < cases.size(); ++i) {
        const PlayCase& c = cases[i];
        const int camera = static_cast<int>(40 + i);
        SCOPED_TRACE(std::string(c.mount) + (c.viaRelay ? " via relay" : " direct"));
        EXPECT_EQ(countLog(openLine(camera, c.viaRelay)), 1);
        EXPECT_EQ(countLog(openLine(camera, !c.viaRelay)), 0);
        EXPECT_EQ(sizes.of(camera), (std::vector<std::pair<int, int>>{{320, 240}}));
    }
    EXPECT_EQ(countLog("[stream] decoder open: h264"), 4);
    EXPECT_EQ(countLog("[stream] decoder open: hevc"), 2);
    for (const char* audio : {"aac 44100 Hz", "pcm_alaw 8000 Hz", "pcm_mulaw 8000 Hz"})
        EXPECT_EQ(countLog(std::string("[stream] audio: ") + audio + " -> 48 kHz stereo"), 2) << audio;
    // The relay's log is read from its output as it comes: wait for the lines rather than race them.
    EXPECT_TRUE(waitUntil([&] { return relay->countRequests("REQUEST PLAY") >= 3; }, 10s))
        << relay->countRequests("REQUEST PLAY");
}

struct RecordCase {
    const char* mount;
    bool viaRelay;
    int format;
    const char* extension;
    std::vector<std::string> codecs;
    double minDuration;  // s
};

// A recording asked for before the stream opens starts at the first key
// frame, with the video's real size in the file.
TEST_F(StreamDescribeTest, RecordingFromTheStartHasTheStreamsParameters) {
    const std::vector<RecordCase> cases = {
        {"/aac", false, 0, ".mp4", {"h264", "aac"}, 1.2},
        {"/aac", true, 0, ".mp4", {"h264", "aac"}, 1.2},
        {"/aac", false, 2, ".mkv", {"h264", "aac"}, 1.2},
        // The first H.265 packet of a session comes without time stamps, so
        // the recording begins at the second key frame.
        {"/hevc", false, 0, ".mp4", {"hevc", "pcm_alaw"}, 0.8},
        {"/pcmu", true, 1, ".mp4", {"h264", "pcm_mulaw"}, 1.2},
    };
    std::vector<std::unique_ptr<EngineRun>> runs;
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        runs.push_back(std::make_unique<EngineRun>(static_cast<int>(50 + i)));
        paths.push_back(out->path() + "/start" + std::to_string(i) + cases[i].extension);
        runs.back()->requestRecording(paths.back(), cases[i].format);
        ASSERT_TRUE(runs.back()->start(urlOf(cases[i].mount, cases[i].viaRelay)));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            for (size_t i = 0; i < cases.size(); ++i)
                if (RecordingBridge::instance().framesPosted(static_cast<int>(50 + i)) < 50) return false;
            return true;
        },
        20s));
    for (auto& run : runs) run->requestStopRecording();
    std::this_thread::sleep_for(200ms);
    runs.clear();
    for (size_t i = 0; i < cases.size(); ++i) {
        const RecordCase& c = cases[i];
        SCOPED_TRACE(std::string(c.mount) + (c.viaRelay ? " via relay" : " direct") + " format " +
                     std::to_string(c.format));
        nlohmann::json probe = probeFile(paths[i]);
        ASSERT_TRUE(probe.contains("streams"));
        std::vector<std::string> codecs;
        for (const auto& s : probe["streams"]) codecs.push_back(s["codec_name"]);
        EXPECT_EQ(codecs, c.codecs);
        const auto& video = probe["streams"][0];
        EXPECT_EQ(video["width"], 320);
        EXPECT_EQ(video["height"], 240);
        EXPECT_EQ(video["pix_fmt"], "yuv420p");
        if (c.format != 2) {
            int num = 0, den = 0;
            ASSERT_EQ(std::sscanf(video["avg_frame_rate"].get<std::string>().c_str(), "%d/%d", &num, &den), 2);
            EXPECT_NEAR(static_cast<double>(num) / den, 25.0, 0.1);
            EXPECT_EQ(video["time_base"], "1/90000");
            EXPECT_EQ(mp4TrackSize(paths[i]), std::make_pair(320, 240));
        }
        if (codecs.size() > 1) {
            const auto& audio = probe["streams"][1];
            EXPECT_EQ(audio["sample_rate"], c.codecs[1] == "aac" ? "44100" : "8000");
            EXPECT_EQ(audio["channels"], 1);
        }
        // About 2 s of the stream (50 frames), from its first key frame (the
        // next one is 1 s later).
        double duration = std::stod(probe["format"]["duration"].get<std::string>());
        EXPECT_GT(duration, c.minDuration);
        EXPECT_LT(duration, 6.0);
        EXPECT_EQ(firstVideoPacketFlags(paths[i]).substr(0, 1), "K");
        EXPECT_EQ(runCapture("ffmpeg -nostdin -v error -i '" + paths[i] + "' -f null - 2>&1"), "");
    }
}

// A stream whose size changes after the probe plays at both sizes.
TEST_F(StreamDescribeTest, AStreamWhoseSizeChangesIsFollowed) {
    SizeLog sizes;
    sizes.install();
    for (bool viaRelay : {false, true}) {
        SCOPED_TRACE(viaRelay ? "via relay" : "direct");
        const int camera = viaRelay ? 61 : 60;
        EngineRun run(camera);
        ASSERT_TRUE(run.start(urlOf("/sizes", viaRelay)));
        ASSERT_TRUE(waitUntil(
            [&] {
                std::set<std::pair<int, int>> seen;
                for (const auto& s : sizes.of(camera)) seen.insert(s);
                return seen.count({320, 240}) && seen.count({160, 120});
            },
            20s));
        EXPECT_EQ(countLog(openLine(camera, viaRelay)), 1);
    }
}

}  // namespace
