#pragma once
// Whole-file reads and safe whole-file writes: a reader or a crash sees either
// the old content or the new, never a part.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core_error.h"

// Reads a regular file whole. A FIFO, device or socket fails with
// NotRegularFile (never waiting on it), a folder with IsDir.
Result<std::string> readFileUpTo(const std::string& path, std::size_t limit);

// Writes bytes to a new file in path's folder (mode 0600), flushes it to disk
// and renames it over path, so path holds either the old or the new content.
// The folder is created (mode 0700) when missing. A symbolic link is followed.
// An existing file that its owner made read-only is left alone (AccessDenied);
// one that is not a regular file is never replaced. When the folder does not
// let a new file be made but the file itself may be written, it is overwritten
// in place and flushed.
//
// goAhead, when given, is asked once, right before the bytes become the file's
// (the rename, or the in-place overwrite): false leaves path as it was,
// removes the temporary file and fails with Cancelled.
using WriteGoAhead = std::function<bool()>;
Status writeFileSafely(const std::string& path, std::string_view bytes, const WriteGoAhead& goAhead = {});

// Like writeFileSafely, but never writes in place: when no new file can be
// made beside path, the write fails and path is left as it was. For files
// written at the user's request, where a failed write must leave nothing behind.
Status writeFileReplacing(const std::string& path, std::string_view bytes);

// Copies the regular file at from (at most limit bytes, else StreamTooLong) to
// to, the same safe way (to is replaced whole).
Status copyFileSafely(const std::string& from, const std::string& to, std::size_t limit);

// True when path is a regular file that may not be written.
Result<bool> isReadOnlyFile(const std::string& path);

// Removes the temporary files that an interrupted save of path (or of its
// ".bad" copy) left in its folder; they may hold passwords. Returns how many.
int removeStaleTemporaryFiles(const std::string& path);

// The permission bits of path's folder when others than its owner have any
// access to it; nullopt when it is private (or cannot be read).
std::optional<unsigned> looseFolderMode(const std::string& path);
