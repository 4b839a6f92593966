/*
 * Prepares a clip once per test suite in a static temporary directory, opens it anew in each test
 * with its best video and audio streams, and closes it afterwards. makeClip must run before any
 * SetUp, since SetUp opens source. stopAndReport stops a recorder through a stream state and reads
 * back the bridge's newest recording.
 */
#include "tests/stream/recorder_clip_fixture.h"

#include <cstdlib>

TempDir* RecorderClipTest::dir = nullptr;
std::string RecorderClipTest::source;

void RecorderClipTest::makeClip(const std::string& name, const std::string& coding, int seconds,
                                const std::string& size) {
    dir = new TempDir;
    source = dir->path() + "/" + name;
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "testsrc=size=" + size + ":rate=25 -f lavfi -i sine=sample_rate=48000 -t " +
                            std::to_string(seconds) + " " + coding + " " + source;
    // A nonzero ffmpeg exit leaves no clip, so every later SetUp fails at avformat_open_input.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

void RecorderClipTest::dropClip() {
    delete dir;
    dir = nullptr;
}

void RecorderClipTest::SetUp() {
    StreamTest::SetUp();
    ASSERT_GE(avformat_open_input(&input, source.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    ASSERT_GE(audio, 0);
}

void RecorderClipTest::TearDown() {
    avformat_close_input(&input);
    StreamTest::TearDown();
}

int RecorderClipTest::stopAndReport(Recorder* rec) {
    StreamState s(8);
    {
        // The recorder is placed under the state's lock, as a stream thread holds it, before
        // stopRecorder looks for it there.
        MutexLock guard(s.lock);
        s.recorder = rec;
    }
    stopRecorder(&s);
    std::vector<BridgeRecording> r = RecordingBridge::instance().recordings();
    return r.empty() ? 98 : r.back().state;
}
