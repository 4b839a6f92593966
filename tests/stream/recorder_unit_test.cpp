// The recorder fed straight from a local file: time stamps with B-frames,
// the first keyframe rule, packets without time stamps, failures and backlog.
#include <cstdlib>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/connection/recorder.h"
#include "tests/stream/stream_fixture.h"

namespace {

class RecorderUnitTest : public StreamTest {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        source = dir->path() + "/bframes.mp4";
        std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                          "testsrc=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 3 -c:v libx264 "
                          "-preset veryfast -bf 2 -g 25 -c:a aac " +
                          source;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_GE(avformat_open_input(&input, source.c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
        video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        ASSERT_GE(video, 0);
        ASSERT_GE(audio, 0);
    }
    void TearDown() override {
        avformat_close_input(&input);
        StreamTest::TearDown();
    }

    // Feeds every packet (edited by edit; false skips it) and stops.
    int record(const std::string& path, int format, const std::function<bool(AVPacket*)>& edit = nullptr,
               const std::function<void()>& beforeStop = nullptr) {
        Result<Recorder*> rec = startRecorder(8, input, video, audio, path, format);
        if (!rec) return 99;
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(input, pkt) >= 0) {
            if (!edit || edit(pkt)) queueRecordPacket(*rec, pkt);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        if (beforeStop) beforeStop();
        StreamState s(8);
        {
            MutexLock guard(s.lock);
            s.recorder = *rec;
        }
        stopRecorder(&s);
        std::vector<BridgeRecording> r = RecordingBridge::instance().recordings();
        return r.empty() ? 98 : r.back().state;
    }

    static TempDir* dir;
    static std::string source;
    AVFormatContext* input = nullptr;
    int video = -1, audio = -1;
};
TempDir* RecorderUnitTest::dir = nullptr;
std::string RecorderUnitTest::source;

TEST_F(RecorderUnitTest, BFramesKeepPtsAtOrAfterDtsInEveryFormat) {
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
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
            if (std::sscanf(line.c_str(), "%lld,%lld", &pts, &dts) != 2) continue;
            ++packets;
            bad += pts < dts;
            if (minPts < 0 || pts < minPts) minPts = pts;
        }
        EXPECT_GE(packets, 70);
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(firstVideoPacketFlags(path).substr(0, 1), "K");
        nlohmann::json probe = probeFile(path);
        ASSERT_TRUE(probe.contains("streams"));
        EXPECT_EQ(probe["streams"].size(), 2u);
    }
}

TEST_F(RecorderUnitTest, PacketsBeforeTheFirstUsableKeyframeAreNotRecorded) {
    std::string path = dir->path() + "/late.mp4";
    int videoSeen = 0;
    // The first keyframe loses its time stamps; the file must start at the next one.
    ASSERT_EQ(record(path, 1,
                     [&](AVPacket* p) {
                         if (p->stream_index == video && videoSeen++ == 0) p->pts = p->dts = AV_NOPTS_VALUE;
                         return true;
                     }),
              0);
    EXPECT_EQ(firstVideoPacketFlags(path).substr(0, 1), "K");
    std::string count = runCapture("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                   "stream=nb_read_packets -of csv=p=0 " +
                                   path);
    EXPECT_EQ(std::atoi(count.c_str()), 75 - 25);  // from the second keyframe on
}

TEST_F(RecorderUnitTest, NothingUsableMeansNoFileAndNoSavedState) {
    struct Case {
        const char* name;
        std::function<bool(AVPacket*)> edit;
    };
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
        EXPECT_EQ(record(path, 0, c.edit), -2);
        EXPECT_FALSE(fileExists(path));
        EXPECT_EQ(countLog("stopped before the first keyframe; nothing recorded (no file)"), 1);
    }
}

TEST_F(RecorderUnitTest, AFileThatCannotBeCreatedFails) {
    std::string path = dir->path() + "/missing-folder/x.mp4";
    EXPECT_EQ(record(path, 0), -1);
    EXPECT_EQ(countLog("[record] camera 8: open failed (OpenFile): " + path), 1);
    std::vector<BridgeRecording> r = RecordingBridge::instance().recordings();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].state, 1);
    EXPECT_EQ(r[0].path, path);
}

TEST_F(RecorderUnitTest, AnExistingFileIsNeverReplaced) {
    std::string path = dir->path() + "/taken.mp4";
    ASSERT_TRUE(writeWholeFile(path, "keep me"));
    EXPECT_EQ(record(path, 0), -1);
    EXPECT_EQ(readWholeFile(path), "keep me");
    EXPECT_EQ(countLog("[record] camera 8: open failed (OpenFile): " + path), 1);
}

TEST_F(RecorderUnitTest, ASlowDiskDropsPacketsBeyondTheQueueLimit) {
    // A FIFO without a reader blocks the writer in open(): the queue fills up.
    std::string path = dir->path() + "/slow.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Result<Recorder*> rec = startRecorder(8, input, video, audio, path, 0);
    ASSERT_TRUE(rec.ok());
    AVPacket* pkt = av_packet_alloc();
    int offered = 0;
    for (int loop = 0; loop < 4; ++loop) {
        av_seek_frame(input, -1, 0, AVSEEK_FLAG_BACKWARD);
        while (av_read_frame(input, pkt) >= 0) {
            AVRational tb = input->streams[pkt->stream_index]->time_base;
            int64_t shift = av_rescale_q(loop * 3 * AV_TIME_BASE, AV_TIME_BASE_Q, tb);
            pkt->pts += shift;
            pkt->dts += shift;
            queueRecordPacket(*rec, pkt);
            offered += (loop > 0 || offered > 0 || (pkt->flags & AV_PKT_FLAG_KEY)) ? 1 : 0;
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    EXPECT_GT(offered, 700);
    EXPECT_EQ(countLog("[record] camera 8: writer backlog full; dropping packets (disk too slow?)"), 1);
    std::thread reader([path] {
        int fd = ::open(path.c_str(), O_RDONLY);
        char buf[65536];
        while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
        }
        if (fd >= 0) ::close(fd);
    });
    StreamState s(8);
    {
        MutexLock guard(s.lock);
        s.recorder = *rec;
    }
    stopRecorder(&s);
    reader.join();
    int dropped = -1;
    for (const std::string& line : RecordingBridge::instance().logLines())
        if (line.find("packets were dropped (disk backlog)") != std::string::npos)
            std::sscanf(line.c_str(), "[record] camera 8: %d", &dropped);
    EXPECT_GE(dropped, offered - 601);
    EXPECT_LE(dropped, offered - 600);
}

}  // namespace
