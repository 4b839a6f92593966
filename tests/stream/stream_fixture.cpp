/*
 * Provides helpers for the stream tests. It builds the test media once per version of the script's
 * content, starts the RTSP server scripts as child processes, wraps a StreamState that the engine
 * runs, counts statuses and log lines from the shared RecordingBridge, and runs ffprobe through a
 * shell. Media paths go from testMedia through mediaFile into the server's --mount arguments.
 * RecordingBridge is a singleton, so installReleaseCallbacks must run again after each reset.
 * Under ThreadSanitizer the file also supplies default suppressions.
 */
#include "tests/stream/stream_fixture.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "core/connection/ffmpeg_log_bridge.h"
#include "core/connection/stream_frames.h"
#include "core/connection/stream_switch.h"

namespace {
// Wraps the string in single quotes and turns each quote into '\'' so the shell sees it as literal
// text, e.g. ab'c becomes 'ab'\''c'.
std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

// Made once per version of make_media.sh and kept in the build folder;
// programs running in parallel make it in private folders and the first
// rename wins.
const std::string& testMedia() {
    // Allocated once and never freed, so the returned reference stays valid for the rest of the
    // program.
    static std::string* dir = nullptr;
    static std::once_flag made;
    std::call_once(made, [] {
        std::string script = readWholeFile(simScript("make_media.sh"));
        // The folder name comes from a hash of the script's content, so an edited script gets a
        // new folder.
        std::string target = std::string(HV_TEST_BINARY_DIR) + "/stream-media-" +
                             std::to_string(std::hash<std::string>{}(script));
        // Set before any step can fail, so callers still get the target path after a reported
        // failure.
        dir = new std::string(target);
        // "complete" is written only after the script succeeds, so a folder holding it is whole.
        if (fileExists(target + "/complete")) return;
        std::string tmpl = target + ".XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            ADD_FAILURE() << "no temporary media folder";
            return;
        }
        std::string cmd = "sh " + shellQuoted(simScript("make_media.sh")) + " " + shellQuoted(tmpl) + " >/dev/null";
        // The marker is written inside the temporary folder before the rename, so the target never
        // appears without it.
        if (std::system(cmd.c_str()) != 0 || !writeWholeFile(tmpl + "/complete", "yes")) {
            ADD_FAILURE() << "make_media.sh failed";
            return;
        }
        // Renaming onto a folder that another program already filled fails, and the temporary copy
        // is then removed.
        if (::rename(tmpl.c_str(), target.c_str()) != 0) {
            std::error_code ec;
            std::filesystem::remove_all(tmpl, ec);  // another program was first
        }
    });
    return *dir;
}

std::string mediaFile(const std::string& name) { return testMedia() + "/" + name; }

bool RtspTestServer::start(const std::vector<std::string>& mounts, int port, const std::string& user,
                           const std::string& password) {
    std::vector<std::string> argv = {systemPython(), simScript("rtsp_server.py"), "--port", std::to_string(port)};
    if (!user.empty()) {
        argv.insert(argv.end(), {"--user", user, "--password", password});
    }
    for (const std::string& m : mounts) {
        // A mount such as "/red=a.h264,b.h264" splits into the name "/red" and a comma list of
        // bare file names, and each name becomes a full media path.
        std::string name = m.substr(0, m.find('='));
        std::string files = m.substr(m.find('=') + 1);
        std::string full;
        std::size_t start = 0;
        // Using <= lets a trailing empty entry end the loop through the npos break. Empty entries
        // are skipped, so "a,,b" gives two paths.
        while (start <= files.size()) {
            std::size_t comma = files.find(',', start);
            std::string one = files.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!one.empty()) full += (full.empty() ? "" : ",") + mediaFile(one);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        argv.push_back("--mount");
        argv.push_back(name + "=" + full);
    }
    // Only a positive port counts as a ready server.
    port_ = child_.startAndWaitReady(argv);
    return port_ > 0;
}

std::string RtspTestServer::url(const std::string& mount, const std::string& credentials) const {
    return "rtsp://" + (credentials.empty() ? "" : credentials + "@") + "127.0.0.1:" + std::to_string(port_) + mount;
}

bool HostileRtspServer::start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {systemPython(), simScript("hostile_rtsp.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    port_ = child_.startAndWaitReady(argv);
    return port_ > 0;
}

// Counts lines that start with "REQUEST " and also contain text. Each match adds 1 through the
// bool.
int HostileRtspServer::countRequests(const std::string& text) {
    int n = 0;
    for (const std::string& line : child_.lines())
        n += line.rfind("REQUEST ", 0) == 0 && line.find(text) != std::string::npos;
    return n;
}

void installReleaseCallbacks() {
    installFfmpegLogBridge();
    CoreCallbacks cb = RecordingBridge::instance().callbacks();
    // Frames and buffers that the bridge releases go back to the engine's StreamState that owns
    // them.
    cb.on_release_buffer = [](void*, int32_t, StreamState* owner, FrameBuffer* buffer) {
        releaseFrameBuffer(owner, buffer);
    };
    cb.on_release_frame = [](void*, int32_t, StreamState* owner, AVFrame* frame) {
        releaseHardwareFrame(owner, frame);
    };
    RecordingBridge::instance().setCallbacks(cb);
}

EngineRun::EngineRun(int camera) : state_(std::make_unique<StreamState>(camera)) {}

EngineRun::~EngineRun() { stop(); }

bool EngineRun::start(const std::string& url) { return startEngine(state_.get(), url).ok(); }

// The engine is stopped first, then the call waits until every frame has come back, so the
// destructor never frees a state that still has frames out.
void EngineRun::stop() {
    stopEngine(state_.get());
    waitForFramesReturned(state_.get());
}

void EngineRun::requestRecording(const std::string& path, int format) {
    // All three fields change under the state lock, so the engine never sees the flag without the
    // path and format.
    MutexLock guard(state_->lock);
    state_->record_path = path;
    state_->record_format = format;
    state_->record_requested = true;
}

std::vector<std::string> statusesOf(int camera) { return RecordingBridge::instance().statusesOf(camera); }

int countStatus(int camera, const std::string& text) {
    int n = 0;
    for (const std::string& s : statusesOf(camera)) n += s == text;
    return n;
}

std::string runCapture(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

int countLog(const std::string& text) {
    int n = 0;
    for (const std::string& line : RecordingBridge::instance().logLines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

nlohmann::json probeFile(const std::string& path) {
    std::string out = runCapture("ffprobe -v error -show_format -show_streams -of json " + shellQuoted(path));
    // Parsing without exceptions marks bad input as discarded, and that is returned as a null
    // json.
    nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

std::string firstVideoPacketFlags(const std::string& path) {
    std::string out = runCapture("ffprobe -v error -select_streams v:0 -show_entries packet=flags -read_intervals "
                                 "%+#1 -of csv=p=0 " +
                                 shellQuoted(path));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // After the trailing newlines are removed, only the first line is kept.
    return out.substr(0, out.find('\n'));
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One more check after the deadline, so a condition that becomes true right at the timeout
    // still passes. A zero timeout gives a single check.
    return pred();
}

// GCC names ThreadSanitizer builds with a macro, clang with a feature test.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HV_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(HV_THREAD_SANITIZER)
// FFmpeg is not built with ThreadSanitizer, so the atomic reference counts of
// its shared packet buffers are invisible to it: a buffer read on the
// recorder's thread and freed by the last unref on the stream thread looks
// like a race, and so does a buffer that one thread copied out of before it
// let go and the other, then its only holder, grew in place
// (av_buffer_realloc: a picture's packets joined on both threads). Only those
// patterns are left out.
extern "C" const char* __tsan_default_suppressions() { return "race:av_buffer_unref\nrace:av_buffer_realloc\n"; }
#endif
