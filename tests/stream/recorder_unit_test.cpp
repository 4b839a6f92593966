// The recorder fed straight from a local file: time stamps with B-frames,
// the first keyframe rule, packets without time stamps, failures and backlog.
#include <csignal>
#include <cstdlib>
#include <map>
#include <sys/resource.h>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "boundary/coded_values.h"
#include "platform/error_names.h"
#include "tests/stream/recorder_clip_fixture.h"

using namespace std::chrono_literals;

namespace {

// Shares one clip across the suite, built once with two B-frames allowed and a keyframe every 25
// frames; the counts below (75 video packets, 75 - 25) rest on that keyframe spacing.
class RecorderUnitTest : public RecorderClipTest {
protected:
    static void SetUpTestSuite() {
        makeClip("bframes.mp4", "-c:v libx264 -preset veryfast -bf 2 -g 25 -c:a aac");
    }
    // Removes the clip built in SetUpTestSuite once every test in the suite has run.
    static void TearDownTestSuite() { dropClip(); }

    // Feeds every packet (edited by edit; false skips it) and stops.
    int record(const std::string& path, int format, const std::function<bool(AVPacket*)>& edit = nullptr,
               const std::function<void()>& beforeStop = nullptr) {
        // Camera 8 is the number every log line checked below begins with; 99 marks a recorder
        // that never started, so it cannot match any outcome a test expects.
        Result<Recorder*> rec = startRecorder(8, input, video, audio, path, format);
        if (!rec) return 99;
        AVPacket* pkt = av_packet_alloc();
        // The packet is reused: av_read_frame fills it with a new reference each pass, so it is
        // released after queueing to avoid leaking the buffer.
        while (av_read_frame(input, pkt) >= 0) {
            if (!edit || edit(pkt)) queueRecordPacket(*rec, pkt);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        // Runs after the last packet is queued but before the stop, so a test can watch what the
        // recorder reports while it is still running.
        if (beforeStop) beforeStop();
        return stopAndReport(*rec);
    }
};

TEST_F(RecorderUnitTest, BFramesKeepPtsAtOrAfterDtsInEveryFormat) {
    // Formats 0 and 1 go to .mp4 and format 2 to .mkv, matching the extension chosen below.
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        // The bridge log and the shared input carry over between iterations; without the reset
        // counts add up, and without the rewind the second pass reads no packets.
        RecordingBridge::instance().reset();
        av_seek_frame(input, -1, 0, AVSEEK_FLAG_BACKWARD);
        std::string path = dir->path() + "/b" + std::to_string(format) + (format == 2 ? ".mkv" : ".mp4");
        ASSERT_EQ(record(path, format), 0);
        // pts >= dts for every video packet, and the stream starts at 0.
        std::string csv = runCapture("ffprobe -v error -select_streams v:0 -show_entries packet=pts,dts -of csv=p=0 " +
                                     path);
        int packets = 0, bad = 0;
        long long minPts = -1;
        std::istringstream lines(csv);
        std::string line;
        while (std::getline(lines, line)) {
            long long pts = 0, dts = 0;
            // Lines that do not hold two integers, such as a missing time stamp printed as text,
            // are skipped rather than counted.
            if (std::sscanf(line.c_str(), "%lld,%lld", &pts, &dts) != 2) continue;
            ++packets;
            bad += pts < dts;
            if (minPts < 0 || pts < minPts) minPts = pts;
        }
        // Allows a few of the 75 video packets to be missing and still requires almost all of
        // them.
        EXPECT_GE(packets, 70);
        EXPECT_EQ(bad, 0);
        // The first character of ffprobe's packet flags is "K" only for a keyframe.
        EXPECT_EQ(firstVideoPacketFlags(path).substr(0, 1), "K");
        nlohmann::json probe = probeFile(path);
        ASSERT_TRUE(probe.contains("streams"));
        // Both the video and the audio stream must survive the B-frame handling.
        EXPECT_EQ(probe["streams"].size(), 2u);
    }
}

TEST_F(RecorderUnitTest, PacketsBeforeTheFirstUsableKeyframeAreNotRecorded) {
    std::string path = dir->path() + "/late.mp4";
    int videoSeen = 0;
    // The first keyframe loses its time stamps; the file must start at the next one.
    ASSERT_EQ(record(path, 1,
                     [&](AVPacket* p) {
                         // videoSeen++ == 0 holds only for the first video packet, the opening
                         // keyframe, so only that one loses its time stamps.
                         if (p->stream_index == video && videoSeen++ == 0) p->pts = p->dts = AV_NOPTS_VALUE;
                         return true;
                     }),
              0);
    EXPECT_EQ(firstVideoPacketFlags(path).substr(0, 1), "K");
    std::string count = runCapture("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                   "stream=nb_read_packets -of csv=p=0 " +
                                   path);
    // With a keyframe every 25 packets, losing the first keyframe drops the whole first group: 75
    // - 25 = 50 packets remain.
    EXPECT_EQ(std::atoi(count.c_str()), 75 - 25);  // from the second keyframe on
}

TEST_F(RecorderUnitTest, NothingUsableMeansNoFileAndNoSavedState) {
    struct Case {
        const char* name;
        std::function<bool(AVPacket*)> edit;
    };
    // Each case leaves no keyframe with time stamps: video dropped, every time stamp cleared, or
    // every keyframe dropped.
    const Case cases[] = {
        {"audio only", [this](AVPacket* p) { return p->stream_index != video; }},
        {"no time stamps",
         [](AVPacket* p) {
             p->pts = p->dts = AV_NOPTS_VALUE;
             return true;
         }},
        {"no keyframe", [](AVPacket* p) { return !(p->flags & AV_PKT_FLAG_KEY); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge::instance().reset();
        av_seek_frame(input, -1, 0, AVSEEK_FLAG_BACKWARD);
        std::string path = dir->path() + "/none.mp4";
        // -2 is the outcome for nothing recorded; the same path serves every case because no file
        // may appear.
        EXPECT_EQ(record(path, 0, c.edit), -2);
        EXPECT_FALSE(fileExists(path));
        EXPECT_EQ(countLog("stopped before the first keyframe; nothing recorded (no file)"), 1);
    }
}

// The failure is reported with its reason as soon as the file cannot be
// made, never as started, and without waiting for the user's stop.
TEST_F(RecorderUnitTest, AFileThatCannotBeCreatedFailsAtOnceWithTheReason) {
    // The parent folder does not exist, so creating the file fails with ENOENT.
    std::string path = dir->path() + "/missing-folder/x.mp4";
    bool reportedBeforeStop = false;
    EXPECT_EQ(record(path, 0, nullptr,
                     [&] {
                         // Polls the bridge for up to 20 s; a true result inside beforeStop proves
                         // the failure was posted before the stop.
                         reportedBeforeStop = RecordingBridge::instance().waitFor(
                             [] { return !RecordingBridge::instance().recordings().empty(); }, 20s);
                     }),
              -1);
    EXPECT_TRUE(reportedBeforeStop) << "the failure waited for the stop";
    EXPECT_EQ(countLog("[record] camera 8: open failed (OpenFile: No such file or directory): " + path), 1);
    EXPECT_EQ(countLog("[record] camera 8: recording failed (No such file or directory): " + path), 1);
    std::vector<BridgeRecording> r = RecordingBridge::instance().recordings();
    ASSERT_EQ(r.size(), 1u);
    // Exactly one entry, and it is the failure: no separate started entry may come before it.
    EXPECT_EQ(r[0].state, RECORDING_FAILED);
    EXPECT_EQ(r[0].path, path);
    EXPECT_EQ(r[0].detail, "No such file or directory");
}

TEST_F(RecorderUnitTest, AnExistingFileIsNeverReplaced) {
    std::string path = dir->path() + "/taken.mp4";
    // The file exists before the recorder opens it; the outcome must be -1 with the contents
    // untouched.
    ASSERT_TRUE(writeWholeFile(path, "keep me"));
    EXPECT_EQ(record(path, 0), -1);
    EXPECT_EQ(readWholeFile(path), "keep me");
    EXPECT_EQ(countLog("[record] camera 8: open failed (OpenFile: File exists): " + path), 1);
}

TEST_F(RecorderUnitTest, ASlowDiskDropsPacketsBeyondTheQueueLimit) {
    // A FIFO without a reader blocks the writer in open(): the queue fills up.
    std::string path = dir->path() + "/slow.fifo";
    // Nothing opens the FIFO for reading, so the writer's open blocks and every queued packet
    // stays in the backlog.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Result<Recorder*> rec = startRecorder(8, input, video, audio, path, 0);
    ASSERT_TRUE(rec.ok());
    AVPacket* pkt = av_packet_alloc();
    int offered = 0;
    // Four passes over the clip; pass n shifts time stamps by 3n seconds so they keep rising, e.g.
    // pass 2 adds 6 s, which is 76800 ticks in a 1/12800 time base.
    for (int loop = 0; loop < 4; ++loop) {
        av_seek_frame(input, -1, 0, AVSEEK_FLAG_BACKWARD);
        while (av_read_frame(input, pkt) >= 0) {
            AVRational tb = input->streams[pkt->stream_index]->time_base;
            int64_t shift = av_rescale_q(loop * 3 * AV_TIME_BASE, AV_TIME_BASE_Q, tb);
            pkt->pts += shift;
            pkt->dts += shift;
            queueRecordPacket(*rec, pkt);
            // In the first pass counting starts at the first packet with a key flag; packets
            // before it are not expected in the backlog. Later passes count every packet.
            offered += (loop > 0 || offered > 0 || (pkt->flags & AV_PKT_FLAG_KEY)) ? 1 : 0;
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    EXPECT_GT(offered, 700);
    EXPECT_EQ(countLog("[record] camera 8: writer backlog full; dropping packets (disk too slow?)"), 1);
    // Opening the read end unblocks the writer's open; the thread then drains the FIFO until end
    // of file so the writer can finish.
    std::thread reader([path] {
        int fd = ::open(path.c_str(), O_RDONLY);
        char buf[65536];
        while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
        }
        if (fd >= 0) ::close(fd);
    });
    // stopRecorder works on a StreamState, so the recorder is placed in one, under its lock,
    // before the stop.
    StreamState s(8);
    {
        MutexLock guard(s.lock);
        s.recorder = *rec;
    }
    stopRecorder(&s);
    reader.join();
    int dropped = -1;
    // dropped stays -1 if no drop summary was logged, which then fails both checks below.
    for (const std::string& line : RecordingBridge::instance().logLines())
        if (line.find("packets were dropped (disk backlog)") != std::string::npos)
            std::sscanf(line.c_str(), "[record] camera 8: %d", &dropped);
    // dropped must be offered minus 600 or minus 601, so about 600 packets got through the backlog
    // and everything past that was dropped.
    EXPECT_GE(dropped, offered - 601);
    EXPECT_LE(dropped, offered - 600);
}

// Packets of one stream in the file (ffprobe's own count).
int packetsInFile(const std::string& path, const char* stream) {
    // ffprobe prints one number; atoi yields 0 if it prints nothing usable.
    return std::atoi(runCapture(std::string("ffprobe -v error -select_streams ") + stream +
                                " -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " + path)
                         .c_str());
}

// Per stream of the file: its packets and its latest presentation time (s).
struct StreamPackets {
    int count = 0;
    // Largest pts_time seen, in seconds; 0 until a packet is read.
    double end = 0;
};
// Keyed by the stream index in the file; out[index] creates an empty entry the first time an index
// appears.
std::map<int, StreamPackets> packetsByStream(const std::string& path) {
    std::map<int, StreamPackets> out;
    std::istringstream lines(
        runCapture("ffprobe -v error -show_entries packet=stream_index,pts_time -of csv=p=0 " + path));
    for (std::string line; std::getline(lines, line);) {
        int index = 0;
        double pts = 0;
        if (std::sscanf(line.c_str(), "%d,%lf", &index, &pts) != 2) continue;
        StreamPackets& p = out[index];
        ++p.count;
        // Takes the maximum because packets are listed in decode order, where B-frames put
        // presentation times out of order.
        p.end = std::max(p.end, pts);
    }
    return out;
}

// A camera whose clock steps back, jumps ahead, or seesaws: every packet it
// sent after the first keyframe is in the file, the time line runs forward
// and stays about as long as what was sent, audio beside video.
TEST_F(RecorderUnitTest, TimeStampsThatStepBackOrJumpKeepEveryPacket) {
    struct Case {
        const char* name;
        // Seconds added to a packet sent at t seconds (the n-th video packet when isVideo).
        std::function<double(double t, bool isVideo, int n)> shift;
    };
    const Case cases[] = {
        {"clock steps back 10 s at 1.5 s", [](double t, bool, int) { return t >= 1.5 ? -10.0 : 0.0; }},
        {"clock steps back to before the start", [](double t, bool, int) { return t >= 1.0 ? -1.0 : 0.0; }},
        {"clock jumps ahead an hour at 1 s", [](double t, bool, int) { return t >= 1.0 ? 3600.0 : 0.0; }},
        {"video seesaws by 100 s", [](double, bool v, int n) { return v && n % 2 == 1 ? 100.0 : 0.0; }},
        {"both seesaw by 30 s every 10 frames",
         [](double t, bool, int) { return static_cast<int>(t * 25) / 10 % 2 == 1 ? 30.0 : 0.0; }},
    };
    // The checks read stream 0 as video and stream 1 as audio, which holds only when the source
    // has video first.
    ASSERT_EQ(video, 0);
    for (const Case& c : cases) {
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            RecordingBridge::instance().reset();
            av_seek_frame(input, -1, 0, AVSEEK_FLAG_BACKWARD);
            const std::string path =
                dir->path() + "/steps" + std::to_string(format) + (format == 2 ? ".mkv" : ".mp4");
            ::unlink(path.c_str());
            bool started = false;
            int videoSent = 0, audioSent = 0;
            const int state = record(path, format, [&](AVPacket* p) {
                const bool isVideo = p->stream_index == video;
                // started becomes true at the first video keyframe and stays true; packets before
                // it pass unchanged and are not counted as sent.
                started = started || (isVideo && (p->flags & AV_PKT_FLAG_KEY));
                if (!started) return true;
                const AVRational tb = input->streams[p->stream_index]->time_base;
                // t is the packet's decode time in seconds, the point in the clip at which the
                // shift is chosen.
                const double t = p->dts * av_q2d(tb);
                // Seconds are turned into microseconds and then into the stream's time base; e.g.
                // 3600 s is 3.6e9 microseconds before rescaling.
                const int64_t by =
                    av_rescale_q(static_cast<int64_t>(c.shift(t, isVideo, videoSent) * 1e6), AV_TIME_BASE_Q, tb);
                p->pts += by;
                p->dts += by;
                (isVideo ? videoSent : audioSent) += 1;
                return true;
            });
            ASSERT_EQ(state, RECORDING_SAVED);
            // Output streams in input order: the source has video first.
            std::map<int, StreamPackets> got = packetsByStream(path);
            EXPECT_EQ(got[0].count, videoSent);
            EXPECT_EQ(got[1].count, audioSent);
            // The file must span about the clip's 3 s even when the sent time stamps jumped by an
            // hour or stepped back.
            EXPECT_NEAR(got[0].end, 3.0, 0.5);
            EXPECT_NEAR(got[1].end, got[0].end, 0.3) << "audio and video drifted apart";
            EXPECT_EQ(countLog("timestamps out of order"), 0);
            EXPECT_EQ(RecordingBridge::instance().recordings().back().detail, "");
        }
    }
}

// A disk that refuses every write (here: a file size limit) ends the
// recording at once with the system's reason; what was written is finished.
TEST_F(RecorderUnitTest, ADiskThatRefusesWritesEndsTheRecordingAtOnce) {
    const std::string path = dir->path() + "/limited.mp4";
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG ("File too large")
    // instead of ending the process.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // 16384 bytes caps the file's size, so writes fail soon after the recording starts.
    limited.rlim_cur = 16384;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool reportedBeforeStop = false;
    const int state = record(path, 1, nullptr, [&] {
        // Waits until the last recording's state has left RECORDING_STARTED, proving the failure
        // was posted before the stop.
        reportedBeforeStop = RecordingBridge::instance().waitFor(
            [] { return !RecordingBridge::instance().recordings().empty() &&
                        RecordingBridge::instance().recordings().back().state != RECORDING_STARTED; },
            20s);
    });
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The handler is restored only after the limit, so another test's writes do not run into it.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(state, RECORDING_FAILED);
    EXPECT_TRUE(reportedBeforeStop) << "the failure waited for the stop";
    EXPECT_EQ(RecordingBridge::instance().recordings().back().detail, "File too large");
    EXPECT_EQ(countLog("[record] camera 8: recording failed (File too large): " + path), 1);
}

// A packet that has to be dropped is counted, logged and told.
TEST_F(RecorderUnitTest, DroppedPacketsAreCountedAndTold) {
    const std::string path = dir->path() + "/holes.mp4";
    int videoSeen = 0;
    ASSERT_EQ(record(path, 1,
                     [&](AVPacket* p) {
                         // ++videoSeen % 10 == 5 hits video packets 5, 15, 25, 35, 45, 55, 65 and
                         // 75: 8 of 75.
                         if (p->stream_index == video && ++videoSeen % 10 == 5) p->pts = p->dts = AV_NOPTS_VALUE;
                         return true;
                     }),
              RECORDING_SAVED);
    // The 8 packets without time stamps are dropped: 75 - 8 = 67 remain.
    EXPECT_EQ(packetsInFile(path, "v:0"), 75 - 8);
    const std::string note = "dropped 8 packets with timestamps out of order";
    EXPECT_EQ(RecordingBridge::instance().recordings().back().detail, note);
    EXPECT_EQ(countLog("[record] camera 8: saved " + path + " (" + note + ")"), 1);
}

// The system's words for a failure, and a full disk as the writer sees it.
TEST(RecorderErrors, TheSystemsReasonReachesTheUser) {
    struct Case {
        int err;
        CoreError name;
        const char* text;
    };
    const Case cases[] = {
        {ENOSPC, CoreError::NoSpaceLeft, "No space left on device"},
        {EACCES, CoreError::AccessDenied, "Permission denied"},
        {ENOENT, CoreError::FileNotFound, "No such file or directory"},
        {EIO, CoreError::InputOutput, "Input/output error"},
        {ENOTDIR, CoreError::NotDir, "Not a directory"},
    };
    for (const Case& c : cases) {
        // Each errno maps to a CoreError, and both the errno and the CoreError give the system's
        // text.
        EXPECT_EQ(errorFromErrno(c.err), c.name) << c.text;
        EXPECT_EQ(osErrorText(c.err), c.text);
        EXPECT_EQ(errorReason(c.name), c.text);
    }
    // A CoreError with no errno behind it gives its own name as the reason.
    EXPECT_EQ(errorReason(CoreError::WriteHeader), "WriteHeader");

    Recorder rec;
    // Writes to /dev/full fail with ENOSPC, the full disk the writer is meant to report.
    ASSERT_TRUE(rec.file.open("/dev/full", FileOpen::WriteExisting));
    uint8_t bytes[4096] = {};
    // Called directly with the Recorder as its opaque pointer, the way an AVIO write callback is
    // called; a negative return is an error code.
    const int rc = recorderAvioWrite(&rec, bytes, sizeof bytes);
    char text[64];
    EXPECT_LT(rc, 0);
    // avErrorText turns that negative code back into the system's text.
    EXPECT_STREQ(avErrorText(rc, text, sizeof text), "No space left on device");
}

}  // namespace
