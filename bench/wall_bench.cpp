// Wall benchmark: the real program in its own Xvfb showing N simulated
// cameras (one RTSP test server, one mount per camera, each camera's simulated
// ONVIF device advertising its mount). After a warm-up it measures presented
// frames per cell, dropped frames, the GUI thread's busy share and the
// program's CPU; then stream_bench decodes the same streams without a screen,
// so the cost of presenting shows as a ratio. It also tells how long after
// the window appeared each cell showed its first frame, and the memory per
// camera. With --peer mpv, mpv (when installed) plays the same streams in the
// same kind of Xvfb for its CPU, memory and presented-frame figures. With
// --hog N the machine has other work: N busy loops in a session whose
// autogroup gets nice --hog-nice K, for the whole scenario (mpv's turn too).
// While it measures, it opens the File menu a few times from outside and
// tells how long the menu took to appear.
//
//   wall_bench [--scenario sub16|sub64|sub128|main16|all] [--warmup S] [--seconds S]
//              [--display N] [--port-base P] [--peer mpv] [--hog N] [--hog-nice K] [--decode-only 0|1]
// --decode-only 0 leaves out the decode-only comparison (stream_bench) after the wall.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "bench/cpu_hog.h"
#include "bench/menu_probe.h"
#include "bench/mpv_ipc.h"
#include "bench/wall_scenario.h"
#include "gui/render/age_buckets.h"

namespace {

constexpr double SOURCE_FPS = 25.0;
constexpr int SCREEN_W = 1920;
constexpr int SCREEN_H = 1080;

struct Options {
    std::string scenario = "all";
    int warmup = 10;
    int seconds = 20;
    int display = -1;   // X display of the program's Xvfb; -1: the first free one
    int portBase = 0;   // RTSP server on portBase, camera i on portBase + 1 + i; 0: any free ports
    std::string peer;   // "mpv": also measure mpv on the same streams
    int hog = 0;        // busy loops running beside the scenario
    int hogNice = 0;    // the nice of their autogroup
    bool decodeOnly = true;  // also decode the streams alone (stream_bench) for the CPU ratio
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--scenario")) o.scenario = argv[i + 1];
        if (!std::strcmp(argv[i], "--warmup")) o.warmup = std::max(0, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seconds")) o.seconds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--display")) o.display = std::max(0, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--port-base")) o.portBase = std::clamp(std::atoi(argv[i + 1]), 1024, 65000);
        if (!std::strcmp(argv[i], "--peer")) o.peer = argv[i + 1];
        if (!std::strcmp(argv[i], "--hog")) o.hog = std::clamp(std::atoi(argv[i + 1]), 0, 256);
        if (!std::strcmp(argv[i], "--hog-nice")) o.hogNice = std::clamp(std::atoi(argv[i + 1]), -20, 19);
        if (!std::strcmp(argv[i], "--decode-only")) o.decodeOnly = std::atoi(argv[i + 1]) != 0;
    }
    return o;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// A child whose first line (a "READY <port>" line or a bare number) is kept.
class ReadyChild {
public:
    bool start(const std::vector<std::string>& argv) {
        return child_.start(argv, [this](const std::string& line) {
            std::lock_guard<std::mutex> g(mu_);
            if (got_) return;
            const char* text = line.rfind("READY ", 0) == 0 ? line.c_str() + 6 : line.c_str();
            value_ = std::atoi(text);
            got_ = true;
        });
    }
    // The number on the first line, -1 if none came in time.
    int wait(double timeout) {
        for (double end = now() + timeout; now() < end; sleepSeconds(0.05)) {
            std::lock_guard<std::mutex> g(mu_);
            if (got_) return value_;
        }
        return -1;
    }

private:
    BenchChild child_;
    std::mutex mu_;
    int value_ = 0;
    bool got_ = false;
};

// What the program's log lines tell while it runs.
struct ProgramWatch {
    std::mutex mu;
    int firstFrames = 0;
    double windowAt = 0;                 // when the main window was shown
    std::map<int, double> firstFrameAt;  // camera -> when its first frame was drawn
    // When streams started, opened their input (RTSP session up), had it
    // probed and submitted their first frame: where the first-frame time goes.
    std::map<std::string, std::vector<double>> steps;
    double statsAt = 0;
    unsigned long long presented = 0, dropped = 0, replaced = 0;
    unsigned long long late = 0;  // presented frames older than 80 ms (total)
    double oldestMs = 0;          // oldest presented frame since the last sample
    std::map<int, unsigned long long> refused;  // camera -> frames refused at the source (latest total)
    std::vector<unsigned long long> ages;       // presented frames by age bucket (latest totals)
    std::map<int, unsigned long long> cellPresented;  // camera -> frames handed to its cell (latest total)
    std::map<int, std::string> decodeLevel;           // camera -> what its decoder skips (latest)
    std::map<int, unsigned long long> broken;         // camera -> pictures decoded broken, not shown (latest total)

    void onLine(const std::string& line) {
        std::lock_guard<std::mutex> g(mu);
        unsigned long long p = 0, d = 0, r = 0, sub = 0;
        int camera = -1;
        if (line.find("[gui] OnInit: cell renderers init") != std::string::npos) windowAt = now();
        for (const char* step : {"[stream] playOnce", "[stream] opened input", "[stream] decoder open",
                                 "[stream] first frame submitted"})
            if (line.find(step) != std::string::npos) steps[step].push_back(now());
        size_t first = line.find("[gui] camera ");
        if (line.find("first frame rendered") != std::string::npos) {
            ++firstFrames;
            if (first != std::string::npos && std::sscanf(line.c_str() + first, "[gui] camera %d", &camera) == 1)
                firstFrameAt.emplace(camera, now());
        }
        size_t at = line.find("[gui] stats: ");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "[gui] stats: presented=%llu dropped=%llu replaced=%llu",
                                                   &p, &d, &r) >= 2) {
            statsAt = now();
            presented = p;
            dropped = d;
            replaced = r;
            unsigned long long l = 0;
            double oldest = 0;
            const size_t lateAt = line.find("late=", at);
            if (lateAt != std::string::npos &&
                std::sscanf(line.c_str() + lateAt, "late=%llu oldest_ms=%lf", &l, &oldest) == 2) {
                late = l;
                oldestMs = std::max(oldestMs, oldest);
            }
        }
        at = line.find("[gui] stats ages:");
        if (at != std::string::npos) {
            ages.clear();
            const char* p = line.c_str() + at + 17;
            for (char* end = nullptr;; p = end) {
                const unsigned long long n = std::strtoull(p, &end, 10);
                if (end == p) break;
                ages.push_back(n);
            }
        }
        at = line.find("[gui] stats camera ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "[gui] stats camera %d: presented=%llu", &camera, &p) == 2)
            cellPresented[camera] = p;
        at = line.find("[stream] stats: ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "[stream] stats: camera %d submitted=%llu refused=%llu", &camera, &sub, &r) == 3)
            onStreamStats(line, at, camera, r);
    }
    void onStreamStats(const std::string& line, size_t at, int camera, unsigned long long r) {
        refused[camera] = r;
        at = line.find(" decode=", at);
        char level[16] = {};
        if (at != std::string::npos && std::sscanf(line.c_str() + at, " decode=%15s", level) == 1)
            decodeLevel[camera] = level;
        unsigned long long b = 0;
        at = line.find(" broken=");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, " broken=%llu", &b) == 1) broken[camera] = b;
    }
    unsigned long long brokenTotal() const {
        unsigned long long sum = 0;
        for (const auto& [camera, n] : broken) sum += n;
        return sum;
    }
    unsigned long long refusedTotal() const {
        unsigned long long sum = 0;
        for (const auto& [camera, n] : refused) sum += n;
        return sum;
    }
};

using ThreadCpu = std::map<pid_t, std::pair<std::string, double>>;  // tid -> name, CPU s

struct Sample {
    double at = 0, statsAt = 0, cpu = 0, guiCpu = 0;
    long rssKiB = 0;
    unsigned long long presented = 0, dropped = 0, replaced = 0, refused = 0, late = 0, broken = 0;
    double oldestMs = 0;  // since the previous sample
    std::vector<unsigned long long> ages;
    std::map<int, unsigned long long> cellPresented;
    std::map<int, std::string> decodeLevel;
    ThreadCpu threads;
};

ThreadCpu threadsOf(pid_t pid) {
    ThreadCpu out;
    std::error_code ec;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(task, ec)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (tid == pid) name = "main (GUI)";
        out[tid] = {name, threadCpuSeconds(pid, tid)};
    }
    return out;
}

// The busiest threads over the measurement, by name (threads of one name summed).
void printBusiestThreads(const ThreadCpu& a, const ThreadCpu& b, double span) {
    std::map<std::string, std::pair<double, int>> byName;
    for (const auto& [tid, entry] : b) {
        const auto before = a.find(tid);
        const double used = entry.second - (before != a.end() ? before->second.second : 0.0);
        auto& slot = byName[entry.first];
        slot.first += used;
        slot.second += 1;
    }
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [name, v] : byName)
        rows.push_back({v.first, name + " x" + std::to_string(v.second)});
    std::sort(rows.rbegin(), rows.rend());
    std::printf("  busiest threads (%% of one core):");
    for (size_t i = 0; i < rows.size() && i < 6; ++i) std::printf(" %s %.0f%%;", rows[i].second.c_str(), 100.0 * rows[i].first / span);
    std::printf("\n");
}

Sample sample(ProgramWatch& w, pid_t pid) {
    Sample s;
    s.at = now();
    s.cpu = processCpuSeconds(pid);
    s.guiCpu = threadCpuSeconds(pid, pid);
    s.rssKiB = residentKiB(pid);
    s.threads = threadsOf(pid);
    std::lock_guard<std::mutex> g(w.mu);
    s.statsAt = w.statsAt;
    s.presented = w.presented;
    s.dropped = w.dropped;
    s.replaced = w.replaced;
    s.refused = w.refusedTotal();
    s.broken = w.brokenTotal();
    s.late = w.late;
    s.oldestMs = w.oldestMs;
    s.ages = w.ages;
    s.cellPresented = w.cellPresented;
    s.decodeLevel = w.decodeLevel;
    w.oldestMs = 0;
    return s;
}

struct Decode {
    double fps = 0, cpuPerThousand = 0;
};

// stream_bench on the first camera's mount, N streams: decode-only figures.
Decode decodeOnly(const std::string& url, int streams, int seconds) {
    Decode d;
    BenchChild bench;
    std::mutex mu;
    bench.start({"sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null", HV_WALL_STREAM_BENCH, "--url", url, "--streams",
                 std::to_string(streams), "--seconds", std::to_string(seconds)},
                [&](const std::string& line) {
                    std::lock_guard<std::mutex> g(mu);
                    std::printf("    stream_bench | %s\n", line.c_str());
                    if (line.rfind("frames/s delivered:", 0) == 0) d.fps = std::atof(line.c_str() + 19);
                    if (line.rfind("CPU s per 1000 frames:", 0) == 0) d.cpuPerThousand = std::atof(line.c_str() + 22);
                });
    // stream_bench ends by itself: wait for its last line, then reap it. It measures three times
    // (ours, ffmpeg, ffmpeg on one thread), each with up to 22 s of start-up and its own teardown.
    for (double end = now() + 3.0 * (seconds + 40) + 120; now() < end; sleepSeconds(0.2)) {
        std::lock_guard<std::mutex> g(mu);
        if (d.cpuPerThousand > 0) break;
    }
    sleepSeconds(1);
    bench.stop();
    return d;
}

// How many streams skip what at the end of the run (from the stream stats lines).
void printDecodeLevels(const std::map<int, std::string>& levels) {
    std::map<std::string, int> counts;
    for (const auto& [camera, level] : levels) ++counts[level];
    std::printf("  decoders at the end:          ");
    for (const char* level : {"full", "nonref", "prefix", "keyonly"}) std::printf(" %s %d;", level, counts[level]);
    std::printf("\n");
}

struct Wall {
    bool ok = false;
    Sample a, b;
    int firstFrames = 0;
    std::vector<double> firstFrameDelays;  // per streaming cell, s after the window appeared, sorted
    std::vector<std::pair<std::string, double>> stepMedians;  // s after the window appeared
    std::vector<double> menuMs;  // File menu response, ms (-1: none)
};

// Starts an Xvfb of the benchmark's screen size; the display, -1 on failure.
int startXvfb(ReadyChild& xvfb, const Options& o) {
    const std::string screen = std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24";
    if (o.display < 0) {
        xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        return xvfb.wait(15);
    }
    // Xvfb prints nothing on a fixed display: wait for its socket.
    xvfb.start({"Xvfb", ":" + std::to_string(o.display), "-screen", "0", screen, "-nolisten", "tcp"});
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(o.display);
    for (double end = now() + 15; now() < end; sleepSeconds(0.1))
        if (std::filesystem::exists(socket)) return o.display;
    return -1;
}

Wall runWall(const WallScenario& sc, const std::vector<int>& onvifPorts, int rtspPort, const Options& o) {
    Wall w;
    ReadyChild xvfb;
    const int display = startXvfb(xvfb, o);
    if (display < 0) {
        std::fprintf(stderr, "wall_bench: Xvfb did not start\n");
        return w;
    }
    char tmpl[] = "/tmp/wall_bench.XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) return w;
    const std::string appData = dir;
    std::filesystem::create_directories(appData + "/HalvorineVivuvoz");
    std::ofstream(appData + "/HalvorineVivuvoz/halvorine-vivuvoz.xml")
        << wallConfig(onvifPorts, rtspPort, SCREEN_W, SCREEN_H);
    ProgramWatch watch;
    BenchChild program;
    // HV_WALL_LOG=FILE keeps the program's log lines (the per-stream stats among them) for a closer look.
    std::ofstream keptLog;
    if (const char* path = std::getenv("HV_WALL_LOG")) keptLog.open(path);
    program.start({"env", "DISPLAY=:" + std::to_string(display), "APPDATA=" + appData, "NO_AT_BRIDGE=1",
                   "HV_STATS_INTERVAL_S=1", "sh", "-c", "exec \"$0\" 2>&1", HV_WALL_PROGRAM},
                  [&](const std::string& line) {
                      watch.onLine(line);
                      if (keptLog.is_open()) keptLog << line << '\n';
                  });
    for (double end = now() + 120; now() < end; sleepSeconds(0.2)) {
        std::lock_guard<std::mutex> g(watch.mu);
        if (watch.firstFrames >= sc.cameras) break;
    }
    sleepSeconds(o.warmup);
    w.a = sample(watch, program.pid());
    // Five menu probes spread over the measured span.
    std::thread probe([&] {
        w.menuMs = probeMenuResponse(":" + std::to_string(display), "Halvorine Vivuvoz", 5, o.seconds / 6.0);
    });
    sleepSeconds(o.seconds);
    w.b = sample(watch, program.pid());
    probe.join();
    {
        std::lock_guard<std::mutex> g(watch.mu);
        w.firstFrames = watch.firstFrames;
        for (const auto& [camera, at] : watch.firstFrameAt)
            if (watch.windowAt > 0) w.firstFrameDelays.push_back(at - watch.windowAt);
        std::sort(w.firstFrameDelays.begin(), w.firstFrameDelays.end());
        for (auto& [step, times] : watch.steps) {
            if (times.empty() || watch.windowAt <= 0) continue;
            std::sort(times.begin(), times.end());
            w.stepMedians.push_back({step, times[times.size() / 2] - watch.windowAt});
        }
    }
    w.ok = w.a.cpu >= 0 && w.b.cpu >= 0 && w.b.statsAt > w.a.statsAt;
    program.stop();
    std::filesystem::remove_all(appData);
    return w;
}

// Percentiles of the age of the frames presented between two samples.
void printAges(const std::vector<unsigned long long>& a, const std::vector<unsigned long long>& b, double oldest) {
    std::vector<unsigned long long> span(b.size());
    unsigned long long total = 0;
    for (size_t i = 0; i < b.size(); ++i) total += span[i] = b[i] - (i < a.size() ? a[i] : 0);
    if (total == 0) return;
    auto percentile = [&](double q) {
        unsigned long long seen = 0;
        for (size_t i = 0; i < span.size(); ++i)
            if ((seen += span[i]) >= q * static_cast<double>(total))
                return i + 1 == span.size() ? oldest : ageBucketTop(i);
        return oldest;
    };
    std::printf("  age when shown (post to swap): p50 <= %.0f ms, p99 <= %.0f ms, max %.0f ms\n", percentile(0.5),
                percentile(0.99), oldest);
}

// Frames per second of the slowest cells between two samples.
void printSlowestCells(const std::map<int, unsigned long long>& a, const std::map<int, unsigned long long>& b,
                       double span, int cameras) {
    std::vector<double> rates;
    for (const auto& [camera, n] : b) {
        const auto before = a.find(camera);
        rates.push_back(static_cast<double>(n - (before != a.end() ? before->second : 0)) / span);
    }
    // A camera that never reached a cell counts as 0.
    while (static_cast<int>(rates.size()) < cameras) rates.push_back(0);
    if (rates.empty()) return;
    std::sort(rates.begin(), rates.end());
    std::printf("  slowest cells frames/s (to the cell): %.2f, %.2f, %.2f (10th percentile %.2f)\n", rates[0],
                rates[std::min<size_t>(1, rates.size() - 1)], rates[std::min<size_t>(2, rates.size() - 1)],
                rates[rates.size() / 10]);
}

void printMenuResponse(std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("  File menu opened after (ms):  ");
    for (double m : ms) m < 0 ? std::printf(" none;") : std::printf(" %.0f;", m);
    std::printf("\n");
}

// Prints the figures; returns the program's CPU seconds per 1000 presented frames.
double report(const WallScenario& sc, const Wall& w, const Decode& d) {
    const double span = w.b.at - w.a.at;
    const double statsSpan = w.b.statsAt - w.a.statsAt;
    const double presented = static_cast<double>(w.b.presented - w.a.presented);
    const double perCell = presented / statsSpan / sc.cameras;
    const double cpu = w.b.cpu - w.a.cpu;
    const double cpuPerThousand = presented > 0 ? cpu / (presented / statsSpan * span) * 1000.0 : 0;
    std::printf("  cells streaming:               %d of %d\n", w.firstFrames, sc.cameras);
    if (!w.firstFrameDelays.empty()) {
        const auto& d = w.firstFrameDelays;
        const long within = std::count_if(d.begin(), d.end(), [](double s) { return s <= 1.5; });
        std::printf("  first frame after the window:  median %.2f s, last %.2f s (%ld of %zu within 1.5 s)\n",
                    d[d.size() / 2], d.back(), within, d.size());
        std::printf("  median step after the window: ");
        for (const auto& [step, at] : w.stepMedians) std::printf(" %s %.2f s;", step.c_str(), at);
        std::printf("\n");
    }
    if (w.b.rssKiB > 0)
        std::printf("  memory:                        %.1f MiB resident, %.1f MiB per camera\n", w.b.rssKiB / 1024.0,
                    w.b.rssKiB / 1024.0 / sc.cameras);
    std::printf("  presented frames/s per cell:   %.2f (source %.0f)\n", perCell, SOURCE_FPS);
    // A grid that pages shows (and streams) fewer cells than there are cameras.
    if (w.firstFrames > 0 && w.firstFrames < sc.cameras)
        std::printf("  per streaming cell:            %.2f (%d cells)\n", presented / statsSpan / w.firstFrames,
                    w.firstFrames);
    std::printf("  frames dropped (replaced):     %llu in %.1f s\n", w.b.dropped - w.a.dropped, statsSpan);
    std::printf("  replaced in the mailbox:       %llu\n", w.b.replaced - w.a.replaced);
    std::printf("  older than 80 ms when shown:   %llu (oldest %.0f ms, from the post to the swap)\n",
                w.b.late - w.a.late, w.b.oldestMs);
    printAges(w.a.ages, w.b.ages, w.b.oldestMs);
    printSlowestCells(w.a.cellPresented, w.b.cellPresented, statsSpan, sc.cameras);
    printMenuResponse(w.menuMs);
    std::printf("  refused at the source:         %llu (every frame slot out)\n", w.b.refused - w.a.refused);
    printDecodeLevels(w.b.decodeLevel);
    std::printf("  broken pictures (not shown):   %llu\n", w.b.broken - w.a.broken);
    std::printf("  source frames not presented:   %.0f\n",
                std::max(0.0, SOURCE_FPS * sc.cameras * statsSpan - presented));
    std::printf("  GUI thread busy:               %.1f %%\n", 100.0 * (w.b.guiCpu - w.a.guiCpu) / span);
    std::printf("  program CPU:                   %.1f %% of one core (%.3f s per 1000 presented)\n",
                100.0 * cpu / span, cpuPerThousand);
    printBusiestThreads(w.a.threads, w.b.threads, span);
    if (d.fps <= 0 && d.cpuPerThousand <= 0) {
        std::printf("  decode only:                   not measured\n");
        return cpuPerThousand;
    }
    std::printf("  decode only frames/s:          %.1f (%.3f CPU s per 1000)\n", d.fps, d.cpuPerThousand);
    std::printf("  ratio wall/decode CPU/frame:   %.2f\n", d.cpuPerThousand > 0 ? cpuPerThousand / d.cpuPerThousand : 0.0);
    return cpuPerThousand;
}

// The machine's 1-minute load average (the benchmark shares the machine).
double loadAverage() {
    double one = -1;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

// mpv on the same streams, one window per camera tiled over its own Xvfb:
// its CPU, memory and presented frames over the same span, from mpv's own
// counters (the stream time it played at the source's frame rate, less the
// frames it dropped; a raw stream gives mpv no frame numbers). Skipped when
// mpv is not installed.
struct MpvCounters {
    std::vector<double> played;  // time-pos of each player, s
    double dropped = 0;          // frame-drop-count + decoder-frame-drop-count, summed
};

MpvCounters mpvCounters(const std::vector<std::string>& sockets) {
    MpvCounters c;
    for (const std::string& s : sockets) {
        c.played.push_back(mpvNumberProperty(s, "time-pos"));
        c.dropped += std::max(0.0, mpvNumberProperty(s, "frame-drop-count"));
        c.dropped += std::max(0.0, mpvNumberProperty(s, "decoder-frame-drop-count"));
    }
    return c;
}

// Frames shown between two readings span seconds apart; a player without a
// reading counts none, and a player catching up counts no more than the
// source sent in the span.
double mpvPresented(const MpvCounters& a, const MpvCounters& b, double span) {
    double frames = 0;
    for (size_t i = 0; i < a.played.size() && i < b.played.size(); ++i)
        if (a.played[i] >= 0 && b.played[i] >= a.played[i])
            frames += std::min(b.played[i] - a.played[i], span) * SOURCE_FPS;
    return std::max(0.0, frames - (b.dropped - a.dropped));
}

void runMpvPeer(const WallScenario& sc, int rtspPort, const Options& o, double ourCpuPerThousand) {
    if (std::system("command -v mpv >/dev/null 2>&1") != 0) {
        std::printf("  peer mpv:                      not installed; skipped\n");
        return;
    }
    Options peerOptions = o;
    if (o.display >= 0) peerOptions.display = o.display + 1;
    ReadyChild xvfb;
    const int display = startXvfb(xvfb, peerOptions);
    if (display < 0) {
        std::printf("  peer mpv:                      no Xvfb; skipped\n");
        return;
    }
    char tmpl[] = "/tmp/wall_bench_mpv.XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) return;
    const std::string runtime = dir;
    int columns = 1;
    while (columns * columns < sc.cameras) ++columns;
    const int w = SCREEN_W / columns, h = SCREEN_H / columns;
    std::vector<std::unique_ptr<BenchChild>> players;
    std::vector<std::string> sockets;
    for (int i = 0; i < sc.cameras; ++i) {
        const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" +
                                     std::to_string(i % columns * w) + "+" + std::to_string(i / columns * h);
        sockets.push_back(runtime + "/mpv" + std::to_string(i) + ".sock");
        players.push_back(std::make_unique<BenchChild>());
        players.back()->start({"env", "DISPLAY=:" + std::to_string(display), "XDG_RUNTIME_DIR=" + runtime, "mpv",
                               "--no-config", "--vo=gpu", "--gpu-sw", "--no-audio", "--really-quiet",
                               "--no-border", "--hwdec=no",
                               "--geometry=" + geometry, "--rtsp-transport=tcp", "--profile=low-latency",
                               "--untimed=no", "--input-ipc-server=" + sockets.back(),
                               "rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/cam" + std::to_string(i)},
                              [](const std::string&) {});
    }
    sleepSeconds(o.warmup);
    auto total = [&](auto measure) {
        double sum = 0;
        for (auto& p : players) sum += std::max(0.0, static_cast<double>(measure(p->pid())));
        return sum;
    };
    const MpvCounters c0 = mpvCounters(sockets);
    const double t0 = now(), cpu0 = total(processCpuSeconds);
    sleepSeconds(o.seconds);
    const double span = now() - t0, cpu = total(processCpuSeconds) - cpu0;
    const MpvCounters c1 = mpvCounters(sockets);
    const double rss = total(residentKiB) / 1024.0;
    players.clear();
    std::filesystem::remove_all(runtime);
    const double presented = mpvPresented(c0, c1, span);
    const double perThousand = presented > 0 ? cpu / presented * 1000.0 : 0;
    std::printf("  peer mpv:                      %.1f %% of one core, %.1f MiB per camera (load %.1f)\n",
                100.0 * cpu / span, rss / sc.cameras, loadAverage());
    std::printf("  peer mpv presented per cell:   %.2f frames/s (%.0f dropped), %.3f CPU s per 1000 presented\n",
                presented / span / sc.cameras, c1.dropped - c0.dropped, perThousand);
    if (perThousand > 0 && ourCpuPerThousand > 0)
        std::printf("  ratio ours/mpv CPU/presented:  %.2f\n", ourCpuPerThousand / perThousand);
}

bool runScenario(const WallScenario& sc, const Options& o) {
    std::printf("scenario %s: %d cameras, %dx%d 25 fps H.264 grid stream, %d s warm-up, %d s measured\n",
                sc.name.c_str(), sc.cameras, sc.width, sc.height, o.warmup, o.seconds);
    std::fflush(stdout);
    const std::string media = wallMedia(sc, HV_WALL_MEDIA_DIR);
    if (media.empty()) {
        std::fprintf(stderr, "wall_bench: could not make the media\n");
        return false;
    }
    std::vector<std::string> serverArgs{"/usr/bin/python3", std::string(HV_WALL_SIM_DIR) + "/rtsp_server.py"};
    if (o.portBase > 0) {
        serverArgs.push_back("--port");
        serverArgs.push_back(std::to_string(o.portBase));
    }
    for (int i = 0; i < sc.cameras; ++i) {
        serverArgs.push_back("--mount");
        serverArgs.push_back("/cam" + std::to_string(i) + "=" + media);
    }
    CpuHog hog;
    if (o.hog > 0) std::printf("  %s\n", hog.start(o.hog, o.hogNice).c_str());
    ReadyChild server;
    server.start(serverArgs);
    const int rtspPort = server.wait(30);
    if (rtspPort <= 0) {
        std::fprintf(stderr, "wall_bench: the RTSP test server did not start\n");
        return false;
    }
    std::vector<std::unique_ptr<ReadyChild>> cameras;
    for (int i = 0; i < sc.cameras; ++i) {
        cameras.push_back(std::make_unique<ReadyChild>());
        std::vector<std::string> args{"/usr/bin/python3", std::string(HV_WALL_SIM_DIR) + "/onvif_camera.py", "--stream-uri",
                                      "rtsp://192.168.1.10:" + std::to_string(rtspPort) + "/cam" + std::to_string(i)};
        if (o.portBase > 0) {
            args.push_back("--port");
            args.push_back(std::to_string(o.portBase + 1 + i));
        }
        cameras.back()->start(args);
    }
    std::vector<int> onvifPorts;
    for (auto& c : cameras) onvifPorts.push_back(c->wait(30));
    if (std::any_of(onvifPorts.begin(), onvifPorts.end(), [](int p) { return p <= 0; })) {
        std::fprintf(stderr, "wall_bench: a simulated camera did not start\n");
        return false;
    }
    const Wall w = runWall(sc, onvifPorts, rtspPort, o);
    cameras.clear();
    if (!w.ok) {
        std::fprintf(stderr, "wall_bench: no present counts from the program (%d cells streaming)\n", w.firstFrames);
        return false;
    }
    const double wallLoad = loadAverage();
    const Decode d = o.decodeOnly
                         ? decodeOnly("rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/cam0", sc.cameras, o.seconds)
                         : Decode{};
    const double cpuPerThousand = report(sc, w, d);
    std::printf("  load average:                  %.1f after the wall, %.1f after decode only\n", wallLoad,
                loadAverage());
    if (o.peer == "mpv") runMpvPeer(sc, rtspPort, o, cpuPerThousand);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    bool ok = true;
    bool any = false;
    for (const WallScenario& sc : wallScenarios()) {
        if (o.scenario != "all" && o.scenario != sc.name) continue;
        any = true;
        ok = runScenario(sc, o) && ok;
    }
    if (!any) std::fprintf(stderr, "wall_bench: unknown scenario %s (sub16, sub64, sub128, main16, all)\n", o.scenario.c_str());
    return ok && any ? 0 : 1;
}
