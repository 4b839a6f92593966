// The exporter against a small OTLP/HTTP logs collector (tests/sim/otlp_receiver.py).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "core/telemetry/otlp_logs_body.h"
#include "core/telemetry/telemetry_exporter.h"
#include "platform/host_name.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

// Holds one request as the collector reported it. host and hostName stay empty when the report
// gives no string for them.
struct Batch {
    bool ok = false;
    std::string errors, path, host, hostName;
    std::vector<std::string> lines;
};

// Runs otlp_receiver.py as a child process, and the extra arguments pass straight through. The
// port it reports when ready is what url() builds on. The destructor stops the child, so each test
// gets a fresh collector.
class Collector {
public:
    explicit Collector(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{systemPython(), simScript("otlp_receiver.py")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        port_ = child_.startAndWaitReady(argv);
    }
    ~Collector() { child_.stop(); }
    int port() const { return port_; }
    std::string url(const std::string& path = "/v1/logs") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Re-reads the child's whole output on each call, so every call returns all batches so far.
    // Only lines starting with the six-character "BATCH " prefix are parsed.
    std::vector<Batch> batches() {
        std::vector<Batch> out;
        for (const std::string& line : child_.lines()) {
            if (line.rfind("BATCH ", 0) != 0) continue;
            auto j = nlohmann::json::parse(line.substr(6));
            Batch b;
            b.ok = j["ok"];
            b.errors = j["errors"].dump();
            b.path = j["path"];
            b.host = j["host"].is_string() ? j["host"].get<std::string>() : "";
            b.hostName = j["hostName"].is_string() ? j["hostName"].get<std::string>() : "";
            b.lines = j["lines"].get<std::vector<std::string>>();
            out.push_back(b);
        }
        return out;
    }
    std::vector<std::string> allLines() {
        std::vector<std::string> out;
        for (const Batch& b : batches()) out.insert(out.end(), b.lines.begin(), b.lines.end());
        return out;
    }
    // Polls until the collector has seen `count` lines in all.
    bool waitForLines(size_t count, std::chrono::milliseconds timeout = 20s) {
        // Returns as soon as the total reaches count. Callers that must also rule out extra lines
        // sleep and then count exactly.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (allLines().size() >= count) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool waitFor(const std::string& prefix) { return child_.waitForLine(prefix, nullptr, 20s); }

private:
    ChildProcess child_;
    int port_ = 0;
};

// Every request must have passed the collector's checks and named this machine's host.
void expectWellFormed(Collector& c) {
    for (const Batch& b : c.batches()) {
        EXPECT_TRUE(b.ok) << b.errors;
        EXPECT_EQ(b.hostName, hostName());
    }
}

// Uses the steady clock, so the 1800 ms bounds on stop and restart are not skewed by clock
// changes.
std::chrono::milliseconds timed(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}
}  // namespace

TEST(TelemetryExporter, SendsEachLineOnceToTheConfiguredPathAndFlushesAtStop) {
    Collector c;
    ASSERT_GT(c.port(), 0);
    ASSERT_TRUE(startTelemetry(c.url("/custom").c_str()));
    EXPECT_TRUE(telemetryRunning());
    std::string longLine;
    // Builds 6000 bytes, longer than TELEMETRY_LINE_MAX_BYTES, so the line must arrive cut to the
    // limit.
    for (int i = 0; i < 3000; ++i) longLine += "\xC3\xA9";
    enqueueTelemetry("[gui] tab\there \"quoted\"\r\n");
    enqueueTelemetry(longLine.c_str());
    ASSERT_TRUE(c.waitForLines(2));
    enqueueTelemetry("last line");
    stopTelemetry();  // the queued line goes out with the last batch
    EXPECT_FALSE(telemetryRunning());
    enqueueTelemetry("while stopped");  // dropped

    ASSERT_TRUE(c.waitForLines(3));
    // The wait plus the exact count catches a line sent twice or after the stop.
    std::this_thread::sleep_for(300ms);
    const std::vector<std::string> lines = c.allLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[gui] tab\there \"quoted\"\n");
    EXPECT_EQ(lines[1], longLine.substr(0, TELEMETRY_LINE_MAX_BYTES));
    EXPECT_EQ(lines[2], "last line");
    for (const Batch& b : c.batches()) {
        EXPECT_EQ(b.path, "/custom");
        EXPECT_EQ(b.host, "127.0.0.1");  // the host alone, no port
    }
    expectWellFormed(c);
}

TEST(TelemetryExporter, LinesQueuedWhileASendIsHeldGoOutInOneBoundedBatch) {
    // The collector holds back its answer to the first request, so the worker stays blocked while
    // lines pile up.
    Collector c({"--hold-first", "3"});
    ASSERT_TRUE(startTelemetry(c.url().c_str()));
    enqueueTelemetry("first");
    ASSERT_TRUE(c.waitFor("RECEIVED 1"));  // the worker now waits for the answer
    // Far more than the queue bound. Only the first TELEMETRY_QUEUE_MAX survive, in order.
    for (int i = 0; i < 5000; ++i) enqueueTelemetry(("line " + std::to_string(i)).c_str());
    ASSERT_TRUE(c.waitForLines(1 + TELEMETRY_QUEUE_MAX));
    enqueueTelemetry("after");
    stopTelemetry();
    ASSERT_TRUE(c.waitForLines(2 + TELEMETRY_QUEUE_MAX));
    std::this_thread::sleep_for(300ms);

    const std::vector<Batch> batches = c.batches();
    // The requests are the first line, the bounded backlog as one request, then "after", which the
    // stop flushes.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].lines, std::vector<std::string>{"first"});
    ASSERT_EQ(batches[1].lines.size(), TELEMETRY_QUEUE_MAX);  // lines past the bound were dropped
    for (size_t i = 0; i < TELEMETRY_QUEUE_MAX; ++i) ASSERT_EQ(batches[1].lines[i], "line " + std::to_string(i));
    EXPECT_EQ(batches[2].lines, std::vector<std::string>{"after"});
    expectWellFormed(c);
}

TEST(TelemetryExporter, StartingAgainAfterAStopKeepsExporting) {
    Collector c;
    // Each cycle stops before the next start, so the order of the lines shows that every stop
    // flushed its own line.
    for (const char* line : {"one", "two", "three"}) {
        ASSERT_TRUE(startTelemetry(c.url().c_str()));
        enqueueTelemetry(line);
        stopTelemetry();
    }
    ASSERT_TRUE(c.waitForLines(3));
    EXPECT_EQ(c.allLines(), (std::vector<std::string>{"one", "two", "three"}));
    expectWellFormed(c);
}

TEST(TelemetryExporter, ACollectorThatNeverAnswersCannotHoldUpStopOrRestart) {
    Collector silent({"--silent"});
    Collector live;
    ASSERT_TRUE(startTelemetry(silent.url().c_str()));
    enqueueTelemetry("to nowhere");
    // The request body reached the silent collector, which never answers.
    ASSERT_TRUE(silent.waitFor("BATCH"));  // the worker waits for an answer that never comes
    enqueueTelemetry("queued behind it");
    // A stop, and a stop that a start makes (a restart), each return within about a second.
    EXPECT_LT(timed([&] { ASSERT_TRUE(startTelemetry(silent.url().c_str())); }).count(), 1800);
    enqueueTelemetry("again");
    // The restarted exporter sent again to the same silent collector, which shows it runs despite
    // the earlier stuck request.
    ASSERT_TRUE(silent.waitFor("RECEIVED 2"));
    EXPECT_LT(timed([] { stopTelemetry(); }).count(), 1800);
    EXPECT_FALSE(telemetryRunning());

    // After the hung sends, a working collector still receives every new line.
    ASSERT_TRUE(startTelemetry(live.url().c_str()));
    enqueueTelemetry("still exporting");
    ASSERT_TRUE(live.waitForLines(1));
    stopTelemetry();
    EXPECT_EQ(live.allLines(), std::vector<std::string>{"still exporting"});
}

// A collector that answers each request after 1.5 s: stop still returns within
// its bound, and every line reaches the collector after it returned, whether
// stop came while a batch was under way or with the lines still queued.
TEST(TelemetryExporter, ASlowCollectorStillGetsTheLastLinesAfterStopReturns) {
    // Both orders run, each against a fresh collector.
    for (const bool stopDuringASend : {true, false}) {
        SCOPED_TRACE(stopDuringASend ? "stop during a send" : "stop with lines queued");
        Collector c({"--answer-after", "1.5"});
        ASSERT_TRUE(startTelemetry(c.url().c_str()));
        std::vector<std::string> sent{"first"};
        enqueueTelemetry("first");
        if (stopDuringASend) {
            ASSERT_TRUE(c.waitFor("RECEIVED 1"));
            enqueueTelemetry("last");
            sent.push_back("last");
        }
        EXPECT_LT(timed([] { stopTelemetry(); }).count(), 1800);
        EXPECT_FALSE(telemetryRunning());
        ASSERT_TRUE(c.waitForLines(sent.size()));  // a cut request is not counted
        EXPECT_EQ(c.allLines(), sent);
        expectWellFormed(c);
    }
}

// Run only by the test below, in a process of its own.
TEST(TelemetryExporterChild, DISABLED_StopsAndEndsWhileASendIsUnderWay) {
    // The parent test sets this variable to a silent collector's URL.
    const char* url = std::getenv("HV_TELEMETRY_TEST_URL");
    ASSERT_NE(url, nullptr);
    ASSERT_TRUE(startTelemetry(url));
    enqueueTelemetry("to nowhere");
    EXPECT_LT(timed([] { stopTelemetry(); }).count(), 1800);
    // The process now ends with the worker still waiting for an answer.
}

TEST(TelemetryExporter, TheProcessEndsCleanlyWhileASendToAHungCollectorIsUnderWay) {
    Collector silent({"--silent"});
    // Re-runs this same test binary, so the child is a separate process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // timeout ends a child that hangs at exit with a non-zero status, so a hang fails the
    // exit-code check instead of blocking the suite.
    const std::string command = "HV_TELEMETRY_TEST_URL='" + silent.url() + "' timeout 60 '" + self +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=TelemetryExporterChild.DISABLED_StopsAndEndsWhileASendIsUnderWay";
    // std::system returns a wait status, so it is decoded with WIFEXITED and WEXITSTATUS.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Confirms the child's stop and exit happened while its send was really in flight.
    EXPECT_TRUE(silent.waitFor("BATCH"));  // the send had reached the collector
}
