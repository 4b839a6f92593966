#include "core/telemetry/telemetry_exporter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <vector>

#include "core/connection/http_client.h"
#include "core/telemetry/otlp_logs_body.h"
#include "foundation/url_helpers.h"
#include "platform/host_name.h"
#include "platform/mutex.h"
#include "platform/threads.h"

namespace {
// One run of the worker, from a start to its stop. The worker and the
// stopper share it; whoever lets go last frees it.
struct Session {
    explicit Session(std::string endpoint) : url(std::move(endpoint)) {}
    const std::string url;
    const std::string host = hostName();

    Mutex queueMutex;
    std::condition_variable wake;
    std::vector<TelemetryRecord> queue GUARDED_BY(queueMutex);

    std::atomic<bool> stop{false};  // set once, under queueMutex, by the stopper

    Mutex doneMutex;
    std::condition_variable doneCond;
    bool done GUARDED_BY(doneMutex) = false;
};

// Lives for the whole process: a worker left to finish may outlive any caller.
struct Exporter {
    Mutex controlMutex;  // start and stop, one at a time
    ThreadHandle worker GUARDED_BY(controlMutex);

    Mutex currentMutex ACQUIRED_AFTER(controlMutex);  // held only to read or swap current
    std::shared_ptr<Session> current GUARDED_BY(currentMutex);
    std::atomic<bool> running{false};
};

Exporter& exporter() {
    static Exporter* e = new Exporter;
    return *e;
}

uint64_t nowUnixNanos() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// The response is read and ignored; a failed batch is dropped. A stop does not
// cut a send short: each ends within its own deadline (or with the process).
void sendBatch(const Session& s, std::vector<TelemetryRecord>& batch, int deadline_ms) {
    if (batch.empty()) return;
    const std::string body = otlpLogsBody(batch, s.host);
    batch.clear();
    (void)httpPostWithin(s.url, "application/json", body, nullptr, deadline_ms);
}

std::vector<TelemetryRecord> takeQueue(Session& s) {
    std::vector<TelemetryRecord> batch;
    MutexLock lock(s.queueMutex);
    batch.swap(s.queue);
    return batch;
}

void runWorker(const std::shared_ptr<Session>& s) {
    for (;;) {
        std::vector<TelemetryRecord> batch;
        {
            UniqueLock lock(s->queueMutex);
            s->wake.wait_for(lock.native(), std::chrono::milliseconds(TELEMETRY_BATCH_INTERVAL_MS),
                             [&s]() REQUIRES(s->queueMutex) { return s->stop.load() || !s->queue.empty(); });
            batch.swap(s->queue);
        }
        if (s->stop.load()) {  // what was taken goes out with the last batch
            std::vector<TelemetryRecord> rest = takeQueue(*s);
            batch.insert(batch.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
            sendBatch(*s, batch, TELEMETRY_FINAL_DEADLINE_MS);
            break;
        }
        sendBatch(*s, batch, TELEMETRY_SEND_DEADLINE_MS);
        if (s->stop.load()) {
            std::vector<TelemetryRecord> rest = takeQueue(*s);
            sendBatch(*s, rest, TELEMETRY_FINAL_DEADLINE_MS);
            break;
        }
    }
    MutexLock lock(s->doneMutex);
    s->done = true;
    s->doneCond.notify_all();
}

// Hands the session the stop flag and waits a bounded time for its worker.
// A worker still sending then finishes on its own.
bool stopSession(Session& s) {
    {
        MutexLock lock(s.queueMutex);
        s.stop.store(true);
        s.wake.notify_all();
    }
    UniqueLock lock(s.doneMutex);
    return s.doneCond.wait_for(lock.native(), std::chrono::milliseconds(TELEMETRY_STOP_WAIT_MS),
                               [&s]() REQUIRES(s.doneMutex) { return s.done; });
}
}  // namespace

std::optional<std::string> telemetryEndpoint(std::string_view url) {
    Result<HttpUrl> parsed = parseHttpUrl(url);
    if (!parsed || parsed->port == 0) return std::nullopt;
    std::optional<HttpUrlSplit> split = splitHttpUrl(url);
    const bool hasPath = split && url.size() > std::string_view("http://").size() + split->authority.size();
    std::string endpoint(url);
    if (!hasPath) endpoint += TELEMETRY_DEFAULT_PATH;
    return endpoint;
}

bool startTelemetry(const char* url) {
    stopTelemetry();
    if (!url) return false;
    std::optional<std::string> endpoint = telemetryEndpoint(url);
    if (!endpoint) return false;
    Exporter& e = exporter();
    MutexLock control(e.controlMutex);
    auto session = std::make_shared<Session>(*endpoint);
    ThreadHandle worker;
    if (!worker.start([session] { runWorker(session); })) return false;
    e.worker = std::move(worker);
    {
        MutexLock lock(e.currentMutex);
        e.current = session;
    }
    e.running.store(true);
    return true;
}

void stopTelemetry() {
    Exporter& e = exporter();
    MutexLock control(e.controlMutex);
    std::shared_ptr<Session> session;
    {
        MutexLock lock(e.currentMutex);
        session.swap(e.current);
    }
    e.running.store(false);
    if (!session) return;
    ThreadHandle worker = std::move(e.worker);
    if (stopSession(*session)) worker.join();
    // Otherwise the handle lets the thread go; it ends within its own limits.
}

void enqueueTelemetry(const char* line) {
    Exporter& e = exporter();
    if (!line || !e.running.load()) return;
    std::shared_ptr<Session> session;
    {
        MutexLock lock(e.currentMutex);
        session = e.current;
    }
    if (!session) return;
    TelemetryRecord record{nowUnixNanos(), telemetryLine(line)};
    MutexLock lock(session->queueMutex);
    if (session->stop.load() || session->queue.size() >= TELEMETRY_QUEUE_MAX) return;
    session->queue.push_back(std::move(record));
    session->wake.notify_one();
}

bool telemetryRunning() { return exporter().running.load(); }
