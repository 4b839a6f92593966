#pragma once
// Snapshots are encoded and written on a thread of their own, one after the
// other, so the window never waits for a file: a large picture takes a good
// part of a second to write, and a folder on a hung network share may not
// answer at all. The same thread makes the folders of recordings (see
// keeping_paths.h), in order with the snapshots.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core_error.h"
#include "gui/keeping/keep_files.h"

struct SnapshotJob {
    int camera = -1;
    OutputFolder where;  // the file is <folder>/stem.png, or the first free numbered name
    std::string stem;
    std::vector<uint8_t> rgb;  // packed top-down RGB, width x height x 3 bytes
    int width = 0;
    int height = 0;
};

struct SnapshotOutcome {
    int camera = -1;
    int width = 0;
    int height = 0;
    std::string path;  // the file written, or the first name tried
    Status status;
    bool abandoned = false;  // the program ended first: no file is left
};

// Called once per job on the writer's thread, after the file is complete,
// failed (the partial file removed) or abandoned.
using SnapshotDone = std::function<void(const SnapshotOutcome&)>;

// Queues the job and returns at once (any thread).
void writeSnapshot(SnapshotJob job, SnapshotDone done);

// Runs work on the writer's thread after the jobs queued before it and
// returns at once (any thread). work is told abandoned = true instead when the
// program ends first (or no thread could be started: then on the caller's thread).
using WriterTask = std::function<void(bool abandoned)>;
void runOnSnapshotWriter(WriterTask work);

// At exit, with the window gone: the jobs left get until the deadline to
// finish; then the one being written is abandoned (its partial file removed)
// and the rest are dropped. Waits at most allowed plus a short grace for that;
// later jobs are abandoned at once.
void finishSnapshots(std::chrono::milliseconds allowed);
