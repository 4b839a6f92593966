#pragma once
// Where snapshots and recordings go and what their files are called. Paths are
// UTF-8; folders are created with their parents; a name that is taken gets
// "-1", "-2", ... added, so no file is ever overwritten.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core_error.h"

// A camera name as a file-name stem: letters, digits and "-" stay, every
// other UTF-16 unit becomes "_"; an empty result becomes "camera<index>".
std::string fileStem(const std::string& utf8Name, int camera);
// The local time as "YYYYMMDD-HHMMSS".
std::string localTimeStamp();
// The configured folder when set, else <folder of the configuration file or
// the program's data folder>/<defaultName>; created with its parents when
// missing (a failure shows later, when the file cannot be opened).
std::string resolveOutputFolder(const std::string& configured, const std::string& defaultName,
                                const std::string& configPath);

// folder/stem.ext, or folder/stem-N.ext for the first N from 1 on for which
// taken() is false. Null taken: every name is free.
std::string numberedPath(const std::string& folder, const std::string& stem, const std::string& ext, int n);
// The first numbered path that names no existing file and that taken() does
// not claim (names handed out but whose file does not exist yet).
std::string freePath(const std::string& folder, const std::string& stem, const std::string& ext,
                     const std::function<bool(const std::string&)>& taken = nullptr);

// Creates the first free numbered path exclusively and writes all bytes to it.
// On a failed write the partial file is removed. The path written (or the
// first one tried, on failure) is stored in *path.
Status writeNewFile(const std::string& folder, const std::string& stem, const std::string& ext,
                    const std::vector<uint8_t>& bytes, std::string* path);
// The same for content made while it is written: produce hands every piece to
// the sink it gets (which writes it and returns false on a failed write) and
// returns false when it stopped early; the partial file is then removed and
// the result is the write's error, or Unexpected when produce stopped by itself.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;
Status writeNewFileFrom(const std::string& folder, const std::string& stem, const std::string& ext,
                        const std::function<bool(const ByteSink&)>& produce, std::string* path);
