#pragma once
// An open file as an owned handle, and the few calls on paths that go with
// it (remove, rename, size, whether a name is in use). Every failure comes
// back as a CoreError; the handle also keeps the system's own error number of
// its last failure, so a message can carry the system's words for it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/core_error.h"

// How FileHandle::open opens a path.
enum class FileOpen : uint8_t {
    CreateNew,      // a new file; fails when the name is taken (nameTaken())
    Append,         // created when missing; every write goes to the end
    WriteExisting,  // an existing file or named pipe, written from its start
};

class FileHandle {
public:
    FileHandle() = default;
    // Takes over an open descriptor (-1: none).
    explicit FileHandle(int descriptor) : fd_(descriptor) {}
    ~FileHandle();  // closes; a late write error is lost, call close() to see it
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens path for writing (a file made here gets mode, less the umask).
    // A handle that is open closes its file first.
    Status open(const std::string& path, FileOpen how, unsigned mode = 0644);
    bool isOpen() const { return fd_ >= 0; }
    // The number the system knows the file by; -1 when not open. For code
    // that must write without any call of ours (a crash handler).
    int descriptor() const { return fd_; }
    // Gives up ownership: the caller closes the descriptor.
    int release();

    // Writes every byte, going on after short writes and interruptions. A
    // write that takes nothing counts as a full disk (NoSpaceLeft).
    Status writeAll(const void* data, std::size_t size);
    // The file's size now.
    Result<int64_t> size();
    // The current write position.
    Result<int64_t> position();
    // Moves the write position to an offset from the file's start.
    Status seekTo(int64_t offset);
    // Flushes the file's data to the disk. A file that cannot be flushed (a
    // named pipe) has nothing to flush and succeeds.
    Status syncData();
    // Closes now and reports the result (a delayed write error shows here).
    Status close();

    // Makes this handle's descriptor number refer to fresh's file and closes
    // fresh. The number stays, so a copy of it held elsewhere now writes there.
    Status takeOver(FileHandle& fresh);
    // Whether path still names this open file (not moved away or replaced).
    bool isFileAt(const std::string& path) const;

    // The system's error number of the last failed call (errno here); 0 when
    // none failed. Shown with osErrorText (platform/error_names.h).
    int systemError() const { return systemError_; }
    // The last open failed because CreateNew found the name taken.
    bool nameTaken() const;

private:
    CoreError fail(int err);

    int fd_ = -1;
    int systemError_ = 0;
};

// What a name in a folder is, without following a symbolic link.
enum class NameKind : uint8_t {
    Free,       // nothing has that name
    NamedPipe,  // a FIFO
    Other,      // a file, a folder, a link (even a broken one), a device
    Unknown,    // the name could not be looked at (no access, a broken path)
};
NameKind nameKind(const std::string& path);
// The size of the file path names.
Result<int64_t> fileSizeAt(const std::string& path);
// Renames from to to, replacing what to names.
Status renameFile(const std::string& from, const std::string& to);
// Removes the file path names.
Status removeFile(const std::string& path);

// Writes len bytes to the descriptor with write(2) alone, going on after
// short writes and interruptions until all are written or a write fails
// (false). Safe in a signal handler; for log lines and crash lines. It waits
// as long as the descriptor does: standard error is written this way only by
// the thread of its own (gui/diag/standard_error_log.h); every other writer
// of it uses writeStandardErrorNoWait (platform/standard_error.h).
bool writeRawAll(int fd, const char* text, std::size_t len);
// The same to the standard error stream.
bool writeStandardError(const char* text, std::size_t len);
