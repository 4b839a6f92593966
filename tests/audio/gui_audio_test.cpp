// End to end: the program plays the chosen camera's audio through ALSA, whose
// "default" PCM is a capture file here. Each camera sends its own tone; the
// capture shows the chosen tone at 48 kHz stereo, switches with the choice,
// and stays silent for a camera without audio.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio/alsa_capture.h"
#include "tests/audio/tone_analysis.h"
#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"

namespace {
using namespace std::chrono_literals;

#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

bool ffmpeg(const std::string& args) {
    return std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y " + args).c_str()) == 0;
}

// G.711 A-law at 8 kHz: a 2 s loop of a whole number of cycles joins without a seam.
bool makeTone(const std::string& path, int hz) {
    return ffmpeg("-f lavfi -i sine=frequency=" + std::to_string(hz) +
                  ":sample_rate=8000 -af volume=4 -t 2 -ac 1 -c:a pcm_alaw -f alaw '" + path + "'");
}

long fileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// A screenshot as RGB rows (through ImageMagick's PPM output).
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool load(const std::string& png) {
        FILE* p = popen(("convert '" + png + "' -depth 8 ppm:- 2>/dev/null").c_str(), "r");
        if (!p) return false;
        int maxv = 0;
        const bool ok = std::fscanf(p, "P6 %d %d %d", &w, &h, &maxv) == 3 && std::fgetc(p) != EOF;
        if (ok) {
            rgb.resize(static_cast<size_t>(w) * h * 3);
            rgb.resize(std::fread(rgb.data(), 1, rgb.size(), p));
        }
        pclose(p);
        return ok && rgb.size() == static_cast<size_t>(w) * h * 3;
    }
    bool near(int x, int y, const int want[3]) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const unsigned char* c = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        for (int k = 0; k < 3; ++k)
            if (std::abs(c[k] - want[k]) > 60) return false;
        return true;
    }
};

// The audio button of the cell whose stretched video of one colour covers (cx, cy):
// the overlay sits 6 px below the video's top edge and 100 px left of its right edge.
bool audioButton(const Shot& shot, int cx, int cy, const int colour[3], int& x, int& y) {
    if (!shot.near(cx, cy, colour)) return false;
    int right = cx, top = cy;
    while (shot.near(right, cy, colour)) ++right;
    while (shot.near(cx, top - 1, colour)) --top;
    x = right - 100 + 63 + 13;
    y = top + 6 + 2 + 13;
    return true;
}

std::vector<float> leftChannel(const std::string& bytes, std::vector<float>* right = nullptr) {
    std::vector<float> x;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        float l, r;
        std::memcpy(&l, bytes.data() + at, 4);
        std::memcpy(&r, bytes.data() + at + 4, 4);
        x.push_back(l);
        if (right) right->push_back(r);
    }
    return x;
}

// First frame at or after `from` of a 10 ms window that holds the tone (or -1).
// Not the end of a silent stretch: a render thread a busy machine held up
// writes none between two cameras' tones.
long toneStartAfter(const std::vector<float>& x, size_t from, int hz) {
    constexpr size_t WINDOW = 480;
    for (size_t at = from; at + WINDOW <= x.size(); at += WINDOW / 4)
        if (std::abs(toneFrequency(x, at, at + WINDOW, 48000) - hz) < hz * 0.05) return static_cast<long>(at);
    return -1;
}

// The capture in 250 ms steps (tone frequency or silence), for failure messages.
std::string describe(const std::vector<float>& x) {
    std::string out;
    for (size_t at = 0; at < x.size(); at += 12000) {
        const size_t to = std::min(x.size(), at + 12000);
        const double level = rms(x, at, to);
        out += std::to_string(at / 12000 * 250) + "ms:" +
               (level == 0.0 ? std::string("-") : std::to_string(static_cast<int>(toneFrequency(x, at, to, 48000)))) +
               " ";
    }
    return out;
}

// Gaps a late stream or render thread left inside [from, to), reported; only
// a stretch that is mostly gaps fails (the program plays in real time on a
// machine that may be starved).
void reportGaps(const std::vector<float>& x, size_t from, size_t to, const char* what) {
    size_t gaps = 0;
    for (const SilentRun& r : silentRuns(x, 2)) gaps += r.start >= from && r.start < to;
    const size_t frames = silentFrames(x, from, to);
    std::cout << "[ gaps     ] " << what << ": " << gaps << " gaps, " << frames << " of " << to - from << " frames\n";
    EXPECT_LT(frames, (to - from) / 2) << what << ": mostly gaps";
}
}  // namespace

TEST(GuiAudio, TheChosenCamerasToneIsPlayedAndSwitchesWithTheChoice) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const int tones[2] = {600, 1500};
    const char* colours[3] = {"0xFF0000", "0x0000FF", "0x00FF00"};
    const int rgb[3][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    std::vector<std::string> mounts;
    for (int i = 0; i < 3; ++i) {
        const std::string clip = s.dataDir() + "/c" + std::to_string(i) + ".h264";
        ASSERT_TRUE(makeColourClip(clip, colours[i]));
        std::string mount = "/c" + std::to_string(i) + "=" + clip;
        if (i < 2) {  // camera 3 has no audio
            const std::string tone = s.dataDir() + "/t" + std::to_string(i) + ".alaw";
            ASSERT_TRUE(makeTone(tone, tones[i]));
            mount += "," + tone;
        }
        mounts.push_back(mount);
    }
    ClipCameras rig;
    ASSERT_TRUE(rig.serve(mounts));
    std::string elements;
    for (int i = 0; i < 3; ++i) {
        const int port = rig.addCamera("/c" + std::to_string(i));
        ASSERT_GT(port, 0);
        elements += cameraElement(i, port, rig.rtspPort());
    }
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" video_stretch=\"1\" "
                  "show_captions=\"1\" open_tabs=\"all\"",
                  elements);
    const std::string capture = s.dataDir() + "/capture.raw";
    const std::string config = s.dataDir() + "/asound.conf";
    ASSERT_TRUE(writeWholeFile(config, alsaFileCaptureConfig(capture)));
    s.addEnv("ALSA_CONFIG_PATH=" + config);
    unsetenv("PULSE_SERVER");  // the program's ALSA is the capture file alone
    ASSERT_TRUE(s.start());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.waitForLog("[gui] camera " + std::to_string(i) + " first frame rendered", 60s)) << s.log();
    }
    ASSERT_TRUE(s.waitForLog("[stream] first audio frame", 30s)) << s.log();
    // A busy machine may take a while to paint all three cells: look until
    // each cell's video shows (the state waited for, not a retry).
    const std::string shotPath = s.dataDir() + "/cells.png";
    const int centres[3][2] = {{250, 200}, {750, 200}, {250, 480}};
    int bx[3], by[3];
    int found = 0;
    for (const auto until = std::chrono::steady_clock::now() + 30s; found < 3 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(1s);
        Shot shot;
        ASSERT_TRUE(s.screenshot(shotPath));
        ASSERT_TRUE(shot.load(shotPath));
        found = 0;
        while (found < 3 && audioButton(shot, centres[found][0], centres[found][1], rgb[found], bx[found], by[found]))
            ++found;
    }
    ASSERT_EQ(found, 3) << "cell " << found << " does not show its video; see " << shotPath;

    // Frames in the capture just before each choice was made.
    long chosenAt[3];
    double clickSeconds[3];  // how long the click took to be made (a loaded machine is slow to start xdotool)
    long switchedBy[3];      // frames in the capture once the program had logged the choice
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.moveTo(bx[i], by[i]));  // the cell's overlay shows under the pointer
        std::this_thread::sleep_for(500ms);
        chosenAt[i] = fileSize(capture) / 8;
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE(s.click(bx[i], by[i]));
        clickSeconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
        ASSERT_TRUE(s.waitForLog("[gui] audio: active camera " + std::to_string(i), 10s)) << s.log();
        switchedBy[i] = fileSize(capture) / 8;
        if (i == 0) {
            ASSERT_TRUE(s.waitForLog("[audio] mix format: 48000 Hz 2 ch float", 10s)) << s.log();
        }
        std::this_thread::sleep_for(3s);
    }
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();

    std::vector<float> right;
    const std::vector<float> x = leftChannel(readWholeFile(capture), &right);
    ASSERT_GT(x.size(), 48000u * 5) << s.log();
    const long end[2] = {chosenAt[1], chosenAt[2]};
    SCOPED_TRACE("choices at frames " + std::to_string(chosenAt[0]) + ", " + std::to_string(chosenAt[1]) + ", " +
                 std::to_string(chosenAt[2]) + "; capture: " + describe(x));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("camera " + std::to_string(i));
        const long start = toneStartAfter(x, static_cast<size_t>(i == 0 ? 0 : chosenAt[i]), tones[i]);
        ASSERT_GT(start, 0);
        // 100 ms to refill the ring, 30 ms of device buffer, the way from the
        // click to the output: well under this on an idle machine.
        EXPECT_LT(start - chosenAt[i], static_cast<long>(48000 * (2.0 + clickSeconds[i]))) << "latency in frames";
        const size_t from = static_cast<size_t>(start) + 48000 / 2, to = static_cast<size_t>(end[i]);
        ASSERT_GT(to, from + 48000);
        EXPECT_NEAR(toneFrequencyAcrossGaps(x, from, to, 48000), tones[i], 3.0);
        EXPECT_GT(rms(x, from, to), 0.2);
        reportGaps(x, from, to, "tone");
        EXPECT_EQ(x[from + 1000], right[from + 1000]) << "the mono tone is on both channels";
    }
    // The camera without audio: after the old tone's last frames, silence and
    // nothing else. Counted from when the program had logged the choice,
    // however slow the click was: then the device's buffer, and a second for
    // a busy machine to get from the log line to the output.
    const size_t quiet = static_cast<size_t>(switchedBy[2]) + 48000;
    ASSERT_GT(x.size(), quiet + 48000 / 2);
    EXPECT_EQ(rms(x, quiet, x.size()), 0.0);
    EXPECT_EQ(rms(right, quiet, right.size()), 0.0);
}
