#pragma once
// The recorder fed straight from a local clip that ffmpeg makes once per test
// program: the clip opened as a stream thread's input would be, its video and
// audio streams found, and a recording stopped as the stream thread stops it.
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/connection/recorder.h"
#include "tests/stream/stream_fixture.h"

class RecorderClipTest : public StreamTest {
protected:
    // Makes the clip dir/name from ffmpeg's test picture and tone, seconds
    // long; coding: the options between the sources and the file name.
    static void makeClip(const std::string& name, const std::string& coding, int seconds = 3,
                         const std::string& size = "320x240");
    static void dropClip();

    void SetUp() override;
    void TearDown() override;

    // Stops the recorder as the stream thread does; its final state as the
    // bridge was told (98: none was told).
    static int stopAndReport(Recorder* rec);

    static TempDir* dir;
    static std::string source;
    AVFormatContext* input = nullptr;
    int video = -1, audio = -1;
};
