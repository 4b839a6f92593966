#pragma once
// Snapshots are encoded and written off the GUI thread, so the window never
// waits for a file: a large picture takes a good part of a second to write,
// and a folder on a hung network share may not answer at all. The folders and
// file names of recordings are made off the GUI thread too. Each folder has
// a queue and a thread of its own for snapshots, and another for recordings
// (see ordered_workers.h): a folder that does not answer holds only its own
// kind of work, and snapshots waiting behind it are few.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core_error.h"
#include "gui/keeping/keep_files.h"
#include "gui/keeping/ordered_workers.h"

// Snapshots that may wait behind the one being written to their folder.
constexpr size_t SNAPSHOTS_WAITING = 3;
// A task that has run this long holds a folder that does not answer.
constexpr auto FOLDER_STUCK_AFTER = std::chrono::seconds(2);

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
    // Not queued: SNAPSHOTS_WAITING wait for the folder already. stuck: the
    // snapshot being written has waited for the folder FOLDER_STUCK_AFTER or more.
    bool refused = false;
    bool stuck = false;
    std::string folder;  // the folder's name as the user set it (outputFolderName)
};

// Called once per job, after the file is complete, failed (its temporary file
// removed), abandoned or refused: on the folder's thread, or on the caller's
// when the job was not queued.
using SnapshotDone = std::function<void(const SnapshotOutcome&)>;

// Queues the job and returns at once (any thread).
void writeSnapshot(SnapshotJob job, SnapshotDone done);

// Runs work on the recordings' thread of the folder `where` names, after the
// work queued there before it, and returns at once (any thread). work is told
// abandoned = true instead when the program ends first. Unless the answer is
// Yes, work is dropped without being called.
using WriterTask = std::function<void(bool abandoned)>;
OrderedWorkers::Queued runForRecordings(const OutputFolder& where, WriterTask work);

// At exit, with the window gone: the jobs left get until the deadline to
// finish; then the ones being written are abandoned (their temporary files
// removed, once the file system answers) and the rest are dropped. A file
// appears under its name only when complete, never after it was abandoned. Waits at most allowed plus a short grace
// for that; later jobs are abandoned at once.
void finishSnapshots(std::chrono::milliseconds allowed);
