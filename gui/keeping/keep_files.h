#pragma once
// Where snapshots and recordings go and what their files are called. Paths are
// UTF-8; folders are created with their parents; a name that is taken gets
// "-1", "-2", ... added, so no file is ever overwritten.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/core_error.h"
#include "platform/file_handle.h"
#include "platform/mutex.h"

// A camera name as a file-name stem: letters, digits and "-" stay, every
// other UTF-16 unit becomes "_"; an empty result becomes "camera<index>".
std::string fileStem(const std::string& utf8Name, int camera);
// The local time as "YYYYMMDD-HHMMSS".
std::string localTimeStamp();
// Where a snapshot's or a recording's file goes: what the folder rule reads.
struct OutputFolder {
    std::string configured;   // the folder set in Options; empty: the default rule
    std::string defaultName;  // "snapshots" or "recordings"
    std::string configPath;   // the configuration file
};
// The folder's name without touching the file system: the configured folder
// when set, else <folder of the configuration file>/<defaultName>. Empty only
// when neither is known (the rule then needs the program's data folder).
std::string outputFolderName(const OutputFolder& where);
// The folder's name (the program's data folder standing in for the
// configuration file's), created with its parents when missing; a failure
// shows later, when the file cannot be opened. Only on a writer's thread: the
// file system may not answer for a long time.
std::string resolveOutputFolder(const OutputFolder& where);
// What resolveOutputFolder makes folders with; null: makeFolders. Tests hold
// it to stand for a file system that does not answer.
using FolderMaker = std::function<Status(const std::string& folder)>;
void setOutputFolderMaker(FolderMaker maker);

// folder/stem.ext, or folder/stem-N.ext for the first N from 1 on for which
// taken() is false. Null taken: every name is free.
std::string numberedPath(const std::string& folder, const std::string& stem, const std::string& ext, int n);
// The first numbered path that names no existing file and that taken() does
// not claim (names handed out but whose file does not exist yet).
std::string freePath(const std::string& folder, const std::string& stem, const std::string& ext,
                     const std::function<bool(const std::string&)>& taken = nullptr);

// Names handed out for recordings whose file does not exist yet (the file
// appears only at the first keyframe), so two recordings never get one name.
// Any thread; the lock is never held while the file system is asked.
class PathClaims {
public:
    // The first free numbered path that no one claimed, now claimed.
    std::string claimFree(const std::string& folder, const std::string& stem, const std::string& ext);
    void release(const std::string& path);

private:
    bool claimed(const std::string& path);

    Mutex mu_;
    std::set<std::string> paths_ GUARDED_BY(mu_);
};

// Writes all bytes to a new file under a temporary name in folder (see
// platform/temporary_file.h), then gives it the first free numbered path:
// the file appears under its name only when whole, and never replaces a file.
// On a failed write the temporary file is removed. The path written (or the
// first one tried, on failure) is stored in *path.
Status writeNewFile(const std::string& folder, const std::string& stem, const std::string& ext,
                    const std::vector<uint8_t>& bytes, std::string* path);
// The same for content made while it is written: produce hands every piece to
// the sink it gets (which writes it and returns false on a failed write) and
// returns false when it stopped early; the temporary file is then removed and
// the result is the write's error, or Unexpected when produce stopped by
// itself. keep (null: always) is asked once the file is complete, just before
// it takes its name: false removes it too, with Unexpected.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;
Status writeNewFileFrom(const std::string& folder, const std::string& stem, const std::string& ext,
                        const std::function<bool(const ByteSink&)>& produce, std::string* path,
                        const std::function<bool()>& keep = nullptr);
// What writes each piece of a new file to its temporary file (path); null:
// the file itself. Tests hold it to stand for a file system that stops
// answering part way through a file.
using PieceWriter = std::function<Status(const std::string& path, FileHandle& file, const uint8_t* data, size_t size)>;
void setPieceWriter(PieceWriter writer);
