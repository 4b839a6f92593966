#include "gui/keeping/snapshot_writer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <utility>

#include "gui/keeping/keep_files.h"
#include "gui/keeping/png_encoder.h"
#include "platform/mutex.h"
#include "platform/threads.h"

namespace {
// How long an abandoned write may take to notice and remove its file.
constexpr auto ABANDON_GRACE = std::chrono::milliseconds(500);

// One job: run(false) does it, run(true) tells it the program ended first.
using Queued = WriterTask;

// One per process, never deleted: the thread may still run while the process ends.
struct Writer {
    Mutex mu;
    std::condition_variable changed;           // a job queued, one finished, or the end asked
    std::deque<Queued> jobs GUARDED_BY(mu);
    bool busy GUARDED_BY(mu) = false;          // the thread writes a job taken off the queue
    bool started GUARDED_BY(mu) = false;
    bool closed GUARDED_BY(mu) = false;        // finishSnapshots ran: no new jobs
    std::atomic<bool> abandon{false};          // the job under way stops at its next piece
    ThreadHandle thread;                       // detached when the process ends
};

Writer& writer() {
    static Writer* w = new Writer;
    return *w;
}

SnapshotOutcome abandoned(const SnapshotJob& job) {
    SnapshotOutcome o;
    o.camera = job.camera;
    o.width = job.width;
    o.height = job.height;
    o.path = numberedPath(outputFolderName(job.where), job.stem, "png", 0);
    o.status = CoreError::Unexpected;
    o.abandoned = true;
    return o;
}

SnapshotOutcome write(const SnapshotJob& job, const std::atomic<bool>& abandon) {
    SnapshotOutcome o = abandoned(job);
    o.abandoned = false;
    const std::string folder = resolveOutputFolder(job.where);
    o.path = numberedPath(folder, job.stem, "png", 0);
    if (abandon.load()) {
        o.status = CoreError::Unexpected;
        o.abandoned = true;
        return o;
    }
    o.status = writeNewFileFrom(
        folder, job.stem, "png",
        [&](const ByteSink& file) {
            return writePngRgb(job.rgb.data(), job.rgb.size(), job.width, job.height,
                               [&](const uint8_t* data, size_t size) { return !abandon.load() && file(data, size); });
        },
        &o.path);
    o.abandoned = !o.status && abandon.load();
    return o;
}

void run(Writer& w) {
    UniqueLock lock(w.mu);
    for (;;) {
        w.changed.wait(lock.native(), [&w]() REQUIRES(w.mu) { return !w.jobs.empty(); });
        Queued next = std::move(w.jobs.front());
        w.jobs.pop_front();
        w.busy = true;
        lock.unlock();
        next(w.abandon.load());
        next = nullptr;
        lock.lock();
        w.busy = false;
        w.changed.notify_all();
    }
}

// False when the writer takes no more jobs (the end of the program) or has no thread.
bool queue(Queued job) {
    Writer& w = writer();
    MutexLock lock(w.mu);
    if (w.closed) return false;
    if (!w.started) w.started = w.thread.start([&w] { run(w); });
    if (!w.started) return false;
    w.jobs.push_back(std::move(job));
    w.changed.notify_all();
    return true;
}

bool writerClosed() {
    Writer& w = writer();
    MutexLock lock(w.mu);
    return w.closed;
}
}  // namespace

void writeSnapshot(SnapshotJob job, SnapshotDone done) {
    auto shared = std::make_shared<SnapshotJob>(std::move(job));
    const bool queued = queue([shared, done](bool abandon) {
        const SnapshotOutcome outcome = abandon ? abandoned(*shared) : write(*shared, writer().abandon);
        shared->rgb = {};
        if (done) done(outcome);
    });
    if (queued) return;
    SnapshotOutcome o = abandoned(*shared);
    if (!writerClosed()) {  // no thread to write it
        o.abandoned = false;
        o.status = CoreError::SystemResources;
    }
    if (done) done(o);
}

void runOnSnapshotWriter(WriterTask work) {
    if (!queue(work)) work(true);
}

void finishSnapshots(std::chrono::milliseconds allowed) {
    Writer& w = writer();
    UniqueLock lock(w.mu);
    w.closed = true;
    const auto settled = [&w]() REQUIRES(w.mu) { return w.jobs.empty() && !w.busy; };
    if (w.changed.wait_for(lock.native(), allowed, settled)) return;
    w.abandon.store(true);
    w.changed.wait_for(lock.native(), ABANDON_GRACE, settled);
}
