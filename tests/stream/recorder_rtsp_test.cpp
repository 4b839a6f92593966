// Recordings of real RTSP streams in every format, checked with ffprobe; a
// server that dies while recording still leaves a playable file.
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "core/connection/stream_engine.h"
#include "tests/stream/stream_fixture.h"

namespace {

RtspTestServer* server = nullptr;
TempDir* out = nullptr;

class RecorderRtspTest : public StreamTest {
protected:
    static void SetUpTestSuite() {
        out = new TempDir;
        server = new RtspTestServer;
        ASSERT_TRUE(server->start({"/aac=red_320x240.h264,tone_44k.aac", "/pcma=red_320x240.h265,tone.alaw",
                                   "/pcmu=red_320x240.h264,tone.ulaw", "/video=red_320x240.h264",
                                   "/longgop=red_longgop_320x240.h264"}));
    }
    static void TearDownTestSuite() {
        delete server;
        delete out;
        server = nullptr;
    }
};

int finalState(int camera) {
    int state = 99;
    for (const BridgeRecording& r : RecordingBridge::instance().recordings())
        if (r.camera == camera && r.state != 1) state = r.state;
    return state;
}

// Per camera, the pictures the engine showed while its recording was being
// written: from the picture of the recording's first keyframe up to the stop.
// A loaded stream thread runs behind the server and may fall further behind
// while recording, so this, not the wall time between the requests, is what
// the file must hold. Falling far enough behind, the stream thread leaves the
// tails of GOPs undecoded: the file still holds them, counted as skipped.
class PicturesWhileRecording {
public:
    void observe(const BridgeFrame& f) {
        std::lock_guard<std::mutex> g(mu_);
        Count& c = counts_[f.camera];
        if (c.stopped) return;
        if (!c.writing) {
            c.writing = RecordingBridge::instance().hasLog("[record] camera " + std::to_string(f.camera) +
                                                           ": first keyframe");
            c.skippedBefore = f.owner->frames_skipped.load();
        }
        if (!c.writing) return;
        // The stop is taken after the packet is queued and before its
        // picture is decoded: the last recorded picture is not counted.
        if (finalState(f.camera) != 99) {
            c.stopped = true;
            return;
        }
        ++c.pictures;
        c.skipped = static_cast<int>(f.owner->frames_skipped.load() - c.skippedBefore);
    }
    int pictures(int camera) {
        std::lock_guard<std::mutex> g(mu_);
        return counts_[camera].pictures;
    }
    int skipped(int camera) {
        std::lock_guard<std::mutex> g(mu_);
        return counts_[camera].skipped;
    }

private:
    struct Count {
        bool writing = false;
        bool stopped = false;
        int pictures = 0;
        uint64_t skippedBefore = 0;
        int skipped = 0;  // left undecoded up to the last picture counted
    };
    std::mutex mu_;
    std::map<int, Count> counts_;
};

struct FormatCase {
    const char* mount;
    int format;
    const char* extension;
    const char* container;  // what ffprobe names first
    const char* brand;      // major brand, "" for Matroska
    std::vector<std::string> codecs;
};

TEST_F(RecorderRtspTest, EveryFormatGivesAPlayableFileStartingAtAKeyframe) {
    const std::vector<FormatCase> cases = {
        {"/aac", 0, ".mp4", "mov,mp4", "iso5", {"h264", "aac"}},
        {"/aac", 1, ".mp4", "mov,mp4", "isom", {"h264", "aac"}},
        {"/aac", 2, ".mkv", "matroska", "", {"h264", "aac"}},
        {"/pcma", 0, ".mp4", "mov,mp4", "qt  ", {"hevc", "pcm_alaw"}},
        {"/pcmu", 1, ".mp4", "mov,mp4", "qt  ", {"h264", "pcm_mulaw"}},
        {"/pcma", 2, ".mkv", "matroska", "", {"hevc"}},
        {"/video", 0, ".mp4", "mov,mp4", "iso5", {"h264"}},
    };
    PicturesWhileRecording recorded;
    RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
        recorded.observe(f);
        return true;
    };
    std::vector<std::unique_ptr<EngineRun>> runs;
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        int camera = static_cast<int>(10 + i);
        runs.push_back(std::make_unique<EngineRun>(camera));
        paths.push_back(out->path() + "/rec" + std::to_string(i) + cases[i].extension);
        ASSERT_TRUE(runs.back()->start(server->url(cases[i].mount)));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            for (size_t i = 0; i < cases.size(); ++i)
                if (RecordingBridge::instance().framesPosted(static_cast<int>(10 + i)) < 3) return false;
            return true;
        },
        15s));
    for (size_t i = 0; i < cases.size(); ++i) runs[i]->requestRecording(paths[i], cases[i].format);
    // Long enough to cross a keyframe interval at the stream's own pace, however slowly a busy
    // machine lets the stream threads go: the stop waits for the pictures, not for the clock.
    std::this_thread::sleep_for(3500ms);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (size_t i = 0; i < cases.size(); ++i)
                if (recorded.pictures(static_cast<int>(10 + i)) < 30) return false;
            return true;
        },
        60s));
    for (auto& run : runs) run->requestStopRecording();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (size_t i = 0; i < cases.size(); ++i)
                if (finalState(static_cast<int>(10 + i)) == 99) return false;
            return true;
        },
        10s));
    runs.clear();
    for (size_t i = 0; i < cases.size(); ++i) {
        const FormatCase& c = cases[i];
        SCOPED_TRACE(std::string(c.mount) + " format " + std::to_string(c.format));
        EXPECT_EQ(finalState(static_cast<int>(10 + i)), 0);
        nlohmann::json probe = probeFile(paths[i]);
        ASSERT_TRUE(probe.contains("format"));
        EXPECT_EQ(probe["format"]["format_name"].get<std::string>().rfind(c.container, 0), 0u);
        if (*c.brand) {
            EXPECT_EQ(probe["format"]["tags"]["major_brand"], c.brand);
        }
        std::vector<std::string> codecs;
        for (const auto& s : probe["streams"]) codecs.push_back(s["codec_name"]);
        EXPECT_EQ(codecs, c.codecs);
        EXPECT_NEAR(std::stod(probe["format"]["start_time"].get<std::string>()), 0.0, 0.05);
        double duration = std::stod(probe["format"]["duration"].get<std::string>());
        // The file holds what the stream thread handed over between the first
        // keyframe and the stop: the pictures it showed meanwhile, plus the one
        // at the stop, at 25 fps. A keyframe of the H.264 clips is cut in three
        // slices that reach the decoder as separate packets and come out as up
        // to three pictures, so the pictures overcount by at most two a second.
        const int pictures = recorded.pictures(static_cast<int>(10 + i));
        const int skipped = recorded.skipped(static_cast<int>(10 + i));
        EXPECT_GE(pictures, 10);
        EXPECT_GT(duration, (pictures - 3) / 27.0 - 0.1) << pictures << " pictures";
        EXPECT_LT(duration, (pictures + skipped + 1) / 25.0 + 0.3) << pictures << " pictures, " << skipped
                                                                   << " skipped";
        EXPECT_EQ(firstVideoPacketFlags(paths[i]).substr(0, 1), "K");
    }
    EXPECT_EQ(countLog("has no ISO-MP4 mapping; muxing QuickTime-style to keep audio"), 2);
    EXPECT_EQ(countLog("audio codec pcm_alaw not supported by the container; recording video only"), 1);
}

TEST_F(RecorderRtspTest, ServerDeathFinishesTheFileAndTheRecordingDoesNotResume) {
    RtspTestServer dying;
    ASSERT_TRUE(dying.start({"/aac=red_320x240.h264,tone_44k.aac"}));
    EngineRun run(30);
    ASSERT_TRUE(run.start(dying.url("/aac")));
    ASSERT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(30) >= 3; }, 10s));
    std::string path = out->path() + "/dying.mp4";
    run.requestRecording(path, 1);  // plain MP4: playable only with its trailer
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("[record] camera 30: first keyframe", 5s));
    std::this_thread::sleep_for(2s);
    dying.stop();
    ASSERT_TRUE(waitUntil([] { return finalState(30) != 99; }, 10s));
    EXPECT_EQ(finalState(30), 0);
    nlohmann::json probe = probeFile(path);
    ASSERT_TRUE(probe.contains("format"));
    EXPECT_GT(std::stod(probe["format"]["duration"].get<std::string>()), 1.0);
    EXPECT_EQ(probe["streams"].size(), 2u);
    run.stop();
    int recordings = 0;
    for (const BridgeRecording& r : RecordingBridge::instance().recordings()) recordings += r.camera == 30;
    EXPECT_EQ(recordings, 2);  // started, saved: nothing after the reconnect attempts
}

TEST_F(RecorderRtspTest, StopBeforeTheFirstKeyframeLeavesNoFile) {
    // One keyframe every 10 s: the recording starts after it and the stream
    // stops before the next; the engine ends the recording on its way out.
    EngineRun run(31);
    ASSERT_TRUE(run.start(server->url("/longgop")));
    std::string path = out->path() + "/early.mp4";
    ASSERT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(31) >= 5; }, 10s));
    run.requestRecording(path, 0);
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("[record] camera 31: recording -> " + path, 5s));
    std::this_thread::sleep_for(500ms);
    run.stop();
    // Never reported as started: no file was ever open.
    std::vector<int> states;
    for (const BridgeRecording& r : RecordingBridge::instance().recordings())
        if (r.camera == 31) states.push_back(r.state);
    EXPECT_EQ(states, std::vector<int>{-2});
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(countLog("[record] camera 31: stopped before the first keyframe; nothing recorded (no file): " + path), 1);
}

TEST_F(RecorderRtspTest, HardwareRetryWaitsUntilTheRecordingEnds) {
    EngineRun run(32);
    run.state().software_mode = true;
    run.state().hw_failed_at_ms = monotonicMs() - HW_RETRY_MS - 1000;  // the retry is due
    std::string path = out->path() + "/kept.mp4";
    run.requestRecording(path, 0);
    ASSERT_TRUE(run.start(server->url("/video")));
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("[record] camera 32: first keyframe", 5s));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(countLog("[stream] camera 32: retrying hardware decode"), 0);
    run.requestStopRecording();
    EXPECT_TRUE(RecordingBridge::instance().waitForLog("[stream] camera 32: retrying hardware decode", 5s));
    EXPECT_EQ(finalState(32), 0);
    run.stop();
}

// Packets of one stream in the file (ffprobe's own count).
int packetsInFile(const std::string& path, const char* stream) {
    return std::atoi(runCapture(std::string("ffprobe -v error -select_streams ") + stream +
                                " -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " + path)
                         .c_str());
}

long long sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A camera whose RTP clock stands still for one stream: the file grows while
// it records, every picture and every block of sound is a sample of its own,
// and the file decodes. With sound beside the pictures the two keep their
// ratio (25 pictures to 44100 / 1024 blocks a second). The relay holds the
// RTP timestamp of one interleaved channel (video is set up first: channel 0,
// audio 2).
TEST_F(RecorderRtspTest, AClockThatStandsStillStillGivesOneSampleAPicture) {
    struct Case {
        const char* name;
        const char* mount;
        const char* channel;
        long long grownTo;  // bytes: some seconds of the stream
    };
    const Case cases[] = {
        {"video clock stands still, no sound", "/video", "0", 4096},
        {"video clock stands still", "/aac", "0", 32768},  // the sound alone is 8 kB a second
        {"audio clock stands still", "/aac", "2", 32768},
    };
    int camera = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileRtspServer relay;
        ASSERT_TRUE(relay.start({"--relay", std::to_string(server->port()), "--freeze-channel", c.channel}));
        const std::string path = out->path() + "/standing" + std::to_string(camera) + ".mp4";
        const std::string tag = "[record] camera " + std::to_string(camera) + ": ";
        EngineRun run(camera);
        run.requestRecording(path, 0);
        ASSERT_TRUE(run.start("rtsp://127.0.0.1:" + std::to_string(relay.port()) + c.mount));
        ASSERT_TRUE(RecordingBridge::instance().waitForLog(tag + "first keyframe", 15s));
        // Written as it comes: fragments reach the disk at the latest at the next sync.
        EXPECT_TRUE(waitUntil([&] { return sizeOf(path) > c.grownTo; }, 30s))
            << "stuck at " << sizeOf(path) << " bytes";
        run.requestStopRecording();
        ASSERT_TRUE(waitUntil([&] { return finalState(camera) != 99; }, 10s));
        run.stop();
        EXPECT_EQ(finalState(camera), 0);
        const int pictures = packetsInFile(path, "v:0");
        EXPECT_GE(pictures, 25);
        if (std::string(c.mount) == "/aac") {
            const int blocks = packetsInFile(path, "a:0");
            EXPECT_NEAR(pictures, blocks * 25.0 * 1024 / 44100, 5 + pictures / 10.0) << blocks << " blocks of sound";
        }
        EXPECT_EQ(runCapture("ffmpeg -nostdin -v error -i " + path + " -f null - 2>&1").substr(0, 400), "");
        EXPECT_NE(RecordingBridge::instance().recordings().back().detail.find(
                      "packets with a repeated timestamp one step apart"),
                  std::string::npos);
        ++camera;
    }
}

}  // namespace
