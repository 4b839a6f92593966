#include "gui/keeping/snapshot_writer.h"

#include <atomic>
#include <memory>
#include <utility>

#include "gui/keeping/keep_files.h"
#include "gui/keeping/png_encoder.h"

namespace {
// How long an abandoned write may take to notice and remove its temporary file.
constexpr auto ABANDON_GRACE = std::chrono::milliseconds(500);

// One per process, never deleted: the threads may still run while the process ends.
OrderedWorkers& workers() {
    static OrderedWorkers* w = new OrderedWorkers("hv-keeping");
    return *w;
}

// Snapshots and recordings of one folder each have a queue of their own.
std::string queueKey(const char* kind, const OutputFolder& where) {
    return std::string(kind) + ":" + where.defaultName + ":" + outputFolderName(where);
}

SnapshotOutcome abandoned(const SnapshotJob& job) {
    SnapshotOutcome o;
    o.camera = job.camera;
    o.width = job.width;
    o.height = job.height;
    o.folder = outputFolderName(job.where);
    o.path = numberedPath(o.folder, job.stem, "png", 0);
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
        &o.path,
        // A snapshot given up while its last piece was written never takes its name.
        [&] { return !abandon.load(); });
    o.abandoned = !o.status && abandon.load();
    return o;
}

// The outcome of a job that was not queued.
SnapshotOutcome notQueued(const SnapshotJob& job, OrderedWorkers::Queued why, const std::string& key) {
    SnapshotOutcome o = abandoned(job);
    if (why == OrderedWorkers::Queued::Closed) return o;
    o.abandoned = false;
    if (why == OrderedWorkers::Queued::NoThread) {
        o.status = CoreError::SystemResources;
        return o;
    }
    o.refused = true;
    o.stuck = workers().runningFor(key) >= FOLDER_STUCK_AFTER;
    return o;
}
}  // namespace

void writeSnapshot(SnapshotJob job, SnapshotDone done) {
    auto shared = std::make_shared<SnapshotJob>(std::move(job));
    const std::string key = queueKey("snapshots", shared->where);
    const OrderedWorkers::Queued queued = workers().queue(
        key,
        [shared, done](bool abandon) {
            const SnapshotOutcome outcome = abandon ? abandoned(*shared) : write(*shared, workers().abandon());
            shared->rgb = {};
            if (done) done(outcome);
        },
        SNAPSHOTS_WAITING);
    if (queued == OrderedWorkers::Queued::Yes) return;
    const SnapshotOutcome o = notQueued(*shared, queued, key);
    shared.reset();  // the picture goes before the outcome is told
    if (done) done(o);
}

OrderedWorkers::Queued runForRecordings(const OutputFolder& where, WriterTask work) {
    return workers().queue(queueKey("recordings", where), std::move(work));
}

void finishSnapshots(std::chrono::milliseconds allowed) { workers().close(allowed, ABANDON_GRACE); }
