// Stream benchmark: N RTSP streams (1920x1080, 25 fps H.264) through the real
// stream engine into a bridge that returns every frame at once, then the same
// N streams decoded by FFmpeg's own CLI; prints throughput, CPU per frame,
// memory per stream and the ratio of our CPU per frame to FFmpeg's.
//
//   stream_bench [--streams N] [--seconds T] [--url rtsp://...]
// With --url the streams come from that address (a server someone else runs)
// instead of the benchmark's own 1080p file.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_process.h"
#include "bench/counting_bridge.h"
#include "core/connection/ffmpeg_log_bridge.h"
#include "core/connection/stream_frames.h"
#include "core/connection/stream_switch.h"

namespace {

// Frame rate of the served stream, used to work out how many frames the source sent.
constexpr double SOURCE_FPS = 25.0;

struct Options {
    int streams = 16;
    int seconds = 10;
    std::string url;  // empty: serve the benchmark's own file
};

// One measured span: frames delivered, wall seconds and CPU seconds used in it.
struct Measure {
    double frames = 0;
    double seconds = 0;
    double cpu = 0;
    // For example, 2.4 CPU s over 4000 frames gives 0.6; zero frames give 0.
    double cpuPerThousand() const { return frames > 0 ? cpu / frames * 1000.0 : 0; }
};

Options parse(int argc, char** argv) {
    Options o;
    // Arguments are read as flag/value pairs, so a trailing flag without a value is ignored. A
    // count that is not a number becomes 1, through atoi's 0 and the max.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--streams")) o.streams = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seconds")) o.seconds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--url")) o.url = argv[i + 1];
    }
    return o;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Reuses the 1080p file if it exists, otherwise runs make_media.sh; an empty string means neither
// worked.
std::string benchMedia() {
    std::string dir = HV_BENCH_MEDIA_DIR;
    std::string file = dir + "/bench_1080p.h264";
    if (exists(file)) return file;
    std::string cmd = std::string("sh '") + HV_BENCH_SIM_DIR + "/make_media.sh' '" + dir + "' bench >/dev/null";
    return std::system(cmd.c_str()) == 0 && exists(file) ? file : "";
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Measure runEngine(const std::string& url, const Options& o, long* memoryPerStreamKiB) {
    long before = peakResidentKiB();
    std::vector<std::unique_ptr<StreamState>> states;
    for (int i = 0; i < o.streams; ++i) {
        states.push_back(std::make_unique<StreamState>(i));
        // A stream that fails to start is only reported, and it still counts in the memory
        // divisor.
        if (!startEngine(states.back().get(), url)) std::fprintf(stderr, "stream %d did not start\n", i);
    }
    // Warm-up: every stream delivers, then 2 s more.
    double deadline = now() + 20;
    while (now() < deadline) {
        bool all = true;
        for (auto& s : states) all = all && s->frames_submitted.load() > 0;
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Measure m;
    // Frame, CPU and time baselines are taken together and subtracted after the sleep.
    double f0 = static_cast<double>(countedFrames()), c0 = processCpuSeconds(::getpid()), t0 = now();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    m.frames = static_cast<double>(countedFrames()) - f0;
    m.cpu = processCpuSeconds(::getpid()) - c0;
    m.seconds = now() - t0;
    // Each engine is stopped and its outstanding frames waited for before the StreamState objects
    // are destroyed at the end of the function.
    for (auto& s : states) {
        stopEngine(s.get());
        waitForFramesReturned(s.get());
    }
    *memoryPerStreamKiB = (peakResidentKiB() - before) / o.streams;
    return m;
}

// One ffmpeg process per stream; decoderThreads 0 keeps FFmpeg's own default
// (many threads per process), 1 decodes on one thread like the engine.
Measure runFfmpeg(const std::string& url, const Options& o, int decoderThreads) {
    // Counters sit behind unique_ptr so each keeps its address while the vector grows; reader
    // lambdas hold raw pointers to them.
    std::vector<std::unique_ptr<BenchChild>> children;
    std::vector<std::unique_ptr<std::atomic<long>>> frames;
    for (int i = 0; i < o.streams; ++i) {
        frames.push_back(std::make_unique<std::atomic<long>>(0));
        std::atomic<long>* counter = frames.back().get();
        children.push_back(std::make_unique<BenchChild>());
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-rtsp_transport", "tcp"};
        if (decoderThreads > 0) {
            argv.push_back("-threads");
            argv.push_back(std::to_string(decoderThreads));
        }
        // Frames are converted to nv12 and discarded by the null muxer. -progress pipe:1 writes
        // key=value lines, frame=N among them, to stdout.
        for (const char* arg : {"-i", url.c_str(), "-pix_fmt", "nv12", "-f", "null", "-progress", "pipe:1", "-"})
            argv.push_back(arg);
        children.back()->start(argv,
                               [counter](const std::string& line) {
                                   // frame= carries the running total, so the latest value
                                   // replaces the counter.
                                   if (line.rfind("frame=", 0) == 0) *counter = std::atol(line.c_str() + 6);
                               });
    }
    double deadline = now() + 20;
    while (now() < deadline) {
        bool all = true;
        for (auto& f : frames) all = all && f->load() > 0;
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto cpuNow = [&] {
        double sum = 0;
        for (auto& c : children) sum += processCpuSeconds(c->pid());
        return sum;
    };
    auto framesNow = [&] {
        double sum = 0;
        for (auto& f : frames) sum += static_cast<double>(f->load());
        return sum;
    };
    Measure m;
    // Sums over every ffmpeg process; each figure is end minus start of these sums.
    double f0 = framesNow(), c0 = cpuNow(), t0 = now();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    m.frames = framesNow() - f0;
    m.cpu = cpuNow() - c0;
    m.seconds = now() - t0;
    // Destroying each BenchChild stops its ffmpeg and joins its reader thread.
    children.clear();
    return m;
}

// Declared here so runAgainst can call it while its body follows main.
void report(const Options& o, const Measure& ours, const Measure& theirs, const Measure& single, long memoryKiB);

// The three runs go one after another on the same URL: the engine, then ffmpeg with its default
// threads, then ffmpeg on one thread.
int runAgainst(const std::string& url, const Options& o) {
    long memoryKiB = 0;
    Measure ours = runEngine(url, o, &memoryKiB);
    Measure theirs = runFfmpeg(url, o, 0);
    Measure single = runFfmpeg(url, o, 1);
    report(o, ours, theirs, single, memoryKiB);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    installFfmpegLogBridge();
    if (!o.url.empty()) return runAgainst(o.url, o);
    std::string media = benchMedia();
    if (media.empty()) {
        std::fprintf(stderr, "stream_bench: could not make the benchmark media\n");
        return 1;
    }
    // port is written on the server's reader thread and read here, so both sides take mu.
    std::mutex mu;
    int port = 0;
    BenchChild server;
    server.start({"/usr/bin/python3", std::string(HV_BENCH_SIM_DIR) + "/rtsp_server.py", "--mount", "/bench=" + media},
                 [&](const std::string& line) {
                     std::lock_guard<std::mutex> g(mu);
                     // The server announces its port with a line such as READY 8554.
                     if (line.rfind("READY ", 0) == 0) port = std::atoi(line.c_str() + 6);
                 });
    // Up to 200 checks 50 ms apart, about 10 s.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> g(mu);
            if (port) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!port) {
        std::fprintf(stderr, "stream_bench: the RTSP test server did not start\n");
        return 1;
    }
    // server lives until runAgainst returns and is stopped by its destructor as main exits.
    return runAgainst("rtsp://127.0.0.1:" + std::to_string(port) + "/bench", o);
}

namespace {
void report(const Options& o, const Measure& ours, const Measure& theirs, const Measure& single, long memoryKiB) {
    // Source frames in the span: 25 fps × 16 streams × 10.02 s gives 4008. Delivered frames short
    // of that count as dropped, never below zero.
    double expected = SOURCE_FPS * o.streams * ours.seconds;
    std::printf("streams:                       %d (%s, 25 fps H.264, %d s measured)\n", o.streams,
                o.url.empty() ? "1920x1080" : o.url.c_str(), o.seconds);
    std::printf("frames/s delivered:            %.1f (source %.1f)\n", ours.frames / ours.seconds,
                SOURCE_FPS * o.streams);
    std::printf("frames dropped:                %.0f (source frames not delivered)\n",
                std::max(0.0, expected - ours.frames));
    std::printf("CPU s per 1000 frames:         %.3f\n", ours.cpuPerThousand());
    std::printf("peak memory per stream:        %.1f MiB\n", static_cast<double>(memoryKiB) / 1024.0);
    std::printf("ffmpeg CLI frames/s:           %.1f\n", theirs.frames / theirs.seconds);
    std::printf("ffmpeg CLI CPU s per 1000:     %.3f\n", theirs.cpuPerThousand());
    std::printf("ratio ours/ffmpeg CPU/frame:   %.3f\n",
                theirs.cpuPerThousand() > 0 ? ours.cpuPerThousand() / theirs.cpuPerThousand() : 0.0);
    std::printf("ffmpeg -threads 1 frames/s:    %.1f\n", single.frames / single.seconds);
    std::printf("ffmpeg -threads 1 CPU s/1000:  %.3f\n", single.cpuPerThousand());
    std::printf("ratio ours/ffmpeg -threads 1:  %.3f\n",
                single.cpuPerThousand() > 0 ? ours.cpuPerThousand() / single.cpuPerThousand() : 0.0);
}
}  // namespace
