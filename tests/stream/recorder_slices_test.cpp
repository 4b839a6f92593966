// The recorder's samples when a camera sends a picture in several packets,
// or its clock stands still: slices of one picture become one sample, every
// picture or block of sound stays a sample of its own, and a joined sample
// stays within its bound. Fed from local files whose pictures are coded in
// four and in twenty slices, cut the way RTSP hands them over (one NAL unit a
// packet), and from one in codecs whose slices the recorder does not read.
#include <sstream>
#include <thread>
#include <unistd.h>

#include "boundary/coded_values.h"
#include "tests/stream/recorder_clip_fixture.h"

namespace {


// Packets of one stream in the file, in file order: size and dts (s).
struct Sample {
    int size = 0;
    double dts = 0;
};
std::vector<Sample> samples(const std::string& path, const char* stream) {
    std::vector<Sample> out;
    std::istringstream lines(runCapture(std::string("ffprobe -v error -select_streams ") + stream +
                                        " -show_entries packet=size,dts_time -of csv=p=0 " + path + " 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        Sample s;
        if (std::sscanf(line.c_str(), "%lf,%d", &s.dts, &s.size) == 2) out.push_back(s);
    }
    return out;
}

bool risesStrictly(const std::vector<Sample>& s) {
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i].dts <= s[i - 1].dts) return false;
    return true;
}

// The start of what FFmpeg reports when it decodes the whole file (empty: it decodes cleanly).
std::string decodeErrors(const std::string& path) {
    return runCapture("ffmpeg -nostdin -v error -i " + path + " -f null - 2>&1").substr(0, 400);
}

// The NAL units of an Annex B packet, each with its start code, as packets
// with the packet's time stamps and flags.
std::vector<AVPacket*> splitNals(const AVPacket* pkt) {
    std::vector<size_t> starts;
    for (int i = 0; i + 3 <= pkt->size; ++i)
        if (pkt->data[i] == 0 && pkt->data[i + 1] == 0 && pkt->data[i + 2] == 1)
            starts.push_back(i > 0 && pkt->data[i - 1] == 0 ? i - 1 : i);
    std::vector<AVPacket*> out;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : static_cast<size_t>(pkt->size);
        AVPacket* part = av_packet_alloc();
        av_new_packet(part, static_cast<int>(end - starts[k]));
        std::memcpy(part->data, pkt->data + starts[k], end - starts[k]);
        av_packet_copy_props(part, pkt);
        out.push_back(part);
    }
    return out;
}

// The slices of a picture as packets of their own, each with the picture's
// parameter sets ahead of it: how a camera that repeats them before every
// slice of a key frame reaches the stream thread.
std::vector<AVPacket*> slicesWithHeaders(const AVPacket* pkt) {
    std::vector<AVPacket*> parts = splitNals(pkt), headers, out;
    auto kind = [](const AVPacket* p) {
        const int at = p->size > 3 && p->data[2] == 0 ? 4 : 3;
        return p->size > at ? p->data[at] & 0x1F : 0;
    };
    for (AVPacket* part : parts) {
        const int k = kind(part);
        if (k == 7 || k == 8) {
            headers.push_back(part);
            continue;
        }
        if (k >= 1 && k <= 5 && !headers.empty()) {
            AVPacket* joined = av_packet_alloc();
            int size = part->size;
            for (const AVPacket* h : headers) size += h->size;
            av_new_packet(joined, size);
            int at = 0;
            for (const AVPacket* h : headers) {
                std::memcpy(joined->data + at, h->data, static_cast<size_t>(h->size));
                at += h->size;
            }
            std::memcpy(joined->data + at, part->data, static_cast<size_t>(part->size));
            av_packet_copy_props(joined, part);
            av_packet_free(&part);
            out.push_back(joined);
            continue;
        }
        out.push_back(part);
    }
    for (AVPacket* h : headers) av_packet_free(&h);
    return out;
}

// A further slice (first_mb_in_slice > 0) of a non-reference picture, of size bytes.
AVPacket* furtherSlice(int size, const AVPacket* like) {
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, size);
    std::memset(p->data, 0x55, static_cast<size_t>(size));
    const uint8_t head[] = {0, 0, 0, 1, 0x01, 0x40};
    std::memcpy(p->data, head, sizeof head);
    av_packet_copy_props(p, like);
    p->flags = 0;
    return p;
}

// Queues a packet once the writer's queue has room: a test feeds faster than
// any camera, and the recorder drops what finds its queue full.
void queueWhenRoom(Recorder* rec, const AVPacket* pkt) {
    for (;;) {
        {
            MutexLock guard(rec->lock);
            if (rec->queue.size() < RECORD_QUEUE_LIMIT || rec->stop) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    queueRecordPacket(rec, pkt);
}

// How the packets of the clip are handed to the recorder.
struct Feed {
    bool sliced = false;         // each NAL unit a packet of its own
    bool standingVideo = false;  // every video packet with the first one's time stamps
    bool standingAudio = false;
    bool headersEachSlice = false;  // parameter sets ahead of every slice of a key frame
};

// A clip read whole, fed to the recorder as a camera would send it.
class SlicedClipTest : public RecorderClipTest {
protected:
    void SetUp() override {
        RecorderClipTest::SetUp();
        AVPacket* pkt = av_packet_alloc();
        while (input && av_read_frame(input, pkt) >= 0) {
            read.push_back(av_packet_clone(pkt));
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    void TearDown() override {
        for (AVPacket* p : read) av_packet_free(&p);
        RecorderClipTest::TearDown();
    }

    // Queues the packets (the recorder takes its own references), frees them
    // and stops; the final state.
    int record(const std::string& path, int format, int audioIndex, std::vector<AVPacket*> packets) {
        Result<Recorder*> rec = startRecorder(8, input, video, audioIndex, path, format);
        if (!rec) return 99;
        for (AVPacket* p : packets) {
            queueWhenRoom(*rec, p);
            av_packet_free(&p);
        }
        return stopAndReport(*rec);
    }

    // The clip's packets from its first key frame on, as feed says; counts
    // its pictures and blocks of sound.
    std::vector<AVPacket*> packetsAs(const Feed& feed, int& pictures, int& blocks) {
        std::vector<AVPacket*> packets;
        pictures = blocks = 0;
        int64_t videoTime = AV_NOPTS_VALUE, audioTime = AV_NOPTS_VALUE;
        bool started = false;  // the recorder takes nothing before the first keyframe
        for (const AVPacket* pkt : read) {
            const bool isVideo = pkt->stream_index == video;
            started = started || (isVideo && (pkt->flags & AV_PKT_FLAG_KEY));
            if (!started) continue;
            AVPacket* p = av_packet_clone(pkt);
            int64_t& standing = isVideo ? videoTime : audioTime;
            if (standing == AV_NOPTS_VALUE) standing = p->dts;
            if (isVideo ? feed.standingVideo : feed.standingAudio) p->pts = p->dts = standing;
            (isVideo ? pictures : blocks) += 1;
            if (isVideo && feed.sliced) {
                for (AVPacket* part : feed.headersEachSlice ? slicesWithHeaders(p) : splitNals(p))
                    packets.push_back(part);
                av_packet_free(&p);
            } else {
                packets.push_back(p);
            }
        }
        return packets;
    }

    std::vector<AVPacket*> read;  // every packet of the file, in file order
};

class RecorderSlicesTest : public SlicedClipTest {
protected:
    static void SetUpTestSuite() {
        makeClip("sliced.ts", "-c:v libx264 -preset veryfast -bf 0 -g 25 -x264-params slices=4 -c:a mp2 -f mpegts");
    }
    static void TearDownTestSuite() { dropClip(); }
};

TEST_F(RecorderSlicesTest, EveryPictureAndEveryBlockOfSoundIsASampleOfItsOwn) {
    struct Case {
        const char* name;
        Feed feed;
    };
    const Case cases[] = {
        {"pictures in slices", {.sliced = true}},
        {"video clock stands still, whole pictures", {.standingVideo = true}},
        {"video clock stands still, pictures in slices", {.sliced = true, .standingVideo = true}},
        {"audio clock stands still", {.standingAudio = true}},
        {"key frames' slices each behind the parameter sets", {.sliced = true, .headersEachSlice = true}},
    };
    for (const Case& c : cases) {
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            RecordingBridge::instance().reset();
            const std::string path = dir->path() + "/s" + std::to_string(format) + (format == 2 ? ".mkv" : ".mp4");
            ::unlink(path.c_str());
            int pictures = 0, blocks = 0;
            std::vector<AVPacket*> packets = packetsAs(c.feed, pictures, blocks);
            ASSERT_EQ(record(path, format, audio, packets), RECORDING_SAVED);
            const std::vector<Sample> v = samples(path, "v:0"), a = samples(path, "a:0");
            EXPECT_EQ(static_cast<int>(v.size()), pictures);
            EXPECT_EQ(static_cast<int>(a.size()), blocks);
            EXPECT_TRUE(risesStrictly(v));
            EXPECT_TRUE(risesStrictly(a));
            EXPECT_NEAR(v.back().dts, 3.0, 0.2);
            EXPECT_NEAR(a.back().dts, 3.0, 0.2);
            EXPECT_EQ(decodeErrors(path), "");
            const int repeated = c.feed.standingVideo ? pictures - 1 : c.feed.standingAudio ? blocks - 1 : 0;
            const std::string note =
                repeated ? "placed " + std::to_string(repeated) + " packets with a repeated timestamp one step apart"
                         : "";
            EXPECT_EQ(RecordingBridge::instance().recordings().back().detail, note);
        }
    }
}

// A stream that never starts a new picture under one standing time stamp
// gives one sample until the bound, and no more samples than the bound asks.
TEST_F(RecorderSlicesTest, AJoinedSampleStaysWithinItsBound) {
    struct Case {
        const char* name;
        int sliceBytes;
        int slices;
    };
    const Case cases[] = {
        {"many small slices", 1000, 100},
        {"small slices past the bound", 1000, 5000},
        {"large slices", 1 << 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge::instance().reset();
        const std::string path = dir->path() + "/bound.mp4";
        ::unlink(path.c_str());
        std::vector<AVPacket*> packets;
        const AVPacket* first = nullptr;
        for (const AVPacket* pkt : read)
            if (pkt->stream_index == video && !first) first = pkt;
        ASSERT_TRUE(first);
        packets.push_back(av_packet_clone(first));
        for (int i = 0; i < c.slices; ++i) packets.push_back(furtherSlice(c.sliceBytes, first));
        ASSERT_EQ(record(path, 0, -1, packets), RECORDING_SAVED);
        const std::vector<Sample> v = samples(path, "v:0");
        int total = 0, largest = 0;
        for (const Sample& s : v) {
            total += s.size;
            largest = std::max(largest, s.size);
        }
        // Start codes become 4-byte lengths: a few bytes more.
        const int sent = first->size + c.slices * c.sliceBytes;
        EXPECT_NEAR(total, sent, 16) << "every byte sent is in the file";
        EXPECT_LE(largest, RECORD_JOIN_MAX_BYTES);
        EXPECT_EQ(static_cast<int>(v.size()), (sent + RECORD_JOIN_MAX_BYTES - 1) / RECORD_JOIN_MAX_BYTES);
        EXPECT_TRUE(risesStrictly(v));
    }
}

// A camera that codes every picture in twenty slices and repeats its
// parameter sets ahead of each slice of a key frame.
class RecorderManySlicesTest : public SlicedClipTest {
protected:
    static constexpr int SECONDS = 60;
    static void SetUpTestSuite() {
        makeClip("twenty.ts",
                 "-c:v libx264 -preset ultrafast -bf 0 -g 25 -x264-params slices=20 -c:a mp2 -f mpegts",
                 SECONDS, "640x480");
    }
    static void TearDownTestSuite() { dropClip(); }
};

TEST_F(RecorderManySlicesTest, AMinuteOfPicturesInTwentySlicesKeepsVideoWithSound) {
    int pictures = 0, blocks = 0;
    std::vector<AVPacket*> packets = packetsAs({.sliced = true, .headersEachSlice = true}, pictures, blocks);
    ASSERT_GE(static_cast<int>(packets.size()), 20 * pictures) << "each picture in at least twenty packets";
    for (int format : {0, 2}) {
        SCOPED_TRACE("format " + std::to_string(format));
        RecordingBridge::instance().reset();
        const std::string path = dir->path() + "/twenty" + (format == 2 ? ".mkv" : ".mp4");
        ::unlink(path.c_str());
        std::vector<AVPacket*> copies;
        for (const AVPacket* p : packets) copies.push_back(av_packet_clone(p));
        ASSERT_EQ(record(path, format, audio, copies), RECORDING_SAVED);
        const std::vector<Sample> v = samples(path, "v:0"), a = samples(path, "a:0");
        ASSERT_FALSE(v.empty());
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(static_cast<int>(v.size()), pictures);
        EXPECT_EQ(static_cast<int>(a.size()), blocks);
        EXPECT_TRUE(risesStrictly(v));
        EXPECT_NEAR(v.back().dts, SECONDS, 0.2);
        EXPECT_NEAR(v.back().dts, a.back().dts, 0.04) << "video and sound end within one frame";
        EXPECT_EQ(decodeErrors(path), "");
        EXPECT_EQ(RecordingBridge::instance().recordings().back().detail, "");
    }
    for (AVPacket* p : packets) av_packet_free(&p);
}

// A camera whose codec the recorder cannot read slice by slice (MJPEG,
// MPEG-4 part 2) and whose clock stands still: nothing in the packets tells
// a picture's pieces from the next picture, so each packet is a picture.
class RecorderUnreadCodecsTest : public SlicedClipTest {
protected:
    static void SetUpTestSuite() {
        makeClip("unread.mov", "-map 0:v -map 0:v -map 1:a -c:v:0 mjpeg -c:v:1 mpeg4 -c:a aac -f mov");
    }
    static void TearDownTestSuite() { dropClip(); }
};

TEST_F(RecorderUnreadCodecsTest, UnderAStandingClockEveryPacketIsASampleOfItsOwn) {
    for (AVCodecID codec : {AV_CODEC_ID_MJPEG, AV_CODEC_ID_MPEG4}) {
        video = -1;
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (input->streams[i]->codecpar->codec_id == codec) video = static_cast<int>(i);
        ASSERT_GE(video, 0) << avcodec_get_name(codec);
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(std::string(avcodec_get_name(codec)) + ", format " + std::to_string(format));
            RecordingBridge::instance().reset();
            const std::string path = dir->path() + "/u" + std::to_string(format) + (format == 2 ? ".mkv" : ".mp4");
            ::unlink(path.c_str());
            int pictures = 0, blocks = 0;
            std::vector<AVPacket*> packets = packetsAs({.standingVideo = true}, pictures, blocks);
            ASSERT_GT(pictures, 50);
            ASSERT_EQ(record(path, format, -1, packets), RECORDING_SAVED);
            const std::vector<Sample> v = samples(path, "v:0");
            EXPECT_EQ(static_cast<int>(v.size()), pictures);
            EXPECT_TRUE(risesStrictly(v));
            EXPECT_EQ(decodeErrors(path), "");
            EXPECT_EQ(RecordingBridge::instance().recordings().back().detail,
                      "placed " + std::to_string(pictures - 1) + " packets with a repeated timestamp one step apart");
        }
    }
}

}  // namespace
