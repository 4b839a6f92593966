/*
 * Builds file names from camera names and the local time, finds output folders, and writes new
 * files without overwriting any. A write goes to a temporary file through fillTemporary;
 * nameNewFile then renames it to the first free numbered path, so a partial file never carries a
 * final name. PathClaims keeps names handed out before their files exist, under its own lock, and
 * claimFree loops between freePath and that set. The folder maker and the piece writer are
 * process-wide hooks, each copied out under its lock before it is called.
 */
#include "gui/keeping/keep_files.h"

#include <locale.h>
#include <wctype.h>

#include <ctime>
#include <utility>

#include "gui/diag/config_folder.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"

namespace {
// Numbered names tried before giving up (a folder with that many snapshots of
// one camera in one second is not a real case).
constexpr int MAX_NUMBER = 9999;

// Unicode letter classification without touching the process locale.
bool isWideAlnum(uint32_t c) {
    // Built once, on first use; when newlocale fails it returns null, and then only ASCII letters
    // and digits count.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 128 || !utf8) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

// Decodes one UTF-8 sequence at s[i]; a broken sequence gives U+FFFD for its first byte.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    size_t extra = 0;
    uint32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07u;
    }
    // The whole sequence must lie inside the string. For example, a lead byte 0xE2 with only one
    // byte after it fails here. A byte that starts no sequence leaves extra at 0 and fails too. A
    // continuation byte outside the 10xxxxxx pattern fails in the loop.
    bool valid = extra > 0 && i + extra < s.size();
    for (size_t k = 1; valid && k <= extra; ++k) {
        valid = (byte(i + k) & 0xC0) == 0x80;
        c = (c << 6) | (byte(i + k) & 0x3Fu);
    }
    if (!valid) {
        // Only the first byte is skipped, so the bytes after it are decoded on their own.
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return c;
}

// Writes at most three bytes, so it takes code points up to U+FFFF only; fileStem never passes
// larger ones.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Everything before the last slash: "/a" gives "/", and a bare name gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

std::string fileStem(const std::string& name, int camera) {
    std::string stem;
    for (size_t i = 0; i < name.size();) {
        const uint32_t c = nextCodePoint(name, i);
        // For example, "Cam 1" gives "Cam_1". A name made only of signs, such as "!!", gives "__"
        // rather than the fallback.
        if (c > 0xFFFF) {
            stem += "__";  // two UTF-16 units, neither a letter
        } else if (c == '-' || (c != 0xFFFD && isWideAlnum(c))) {
            appendUtf8(stem, c);
        } else {
            stem += '_';
        }
    }
    // Every code point appends something, so only an empty name gives an empty stem; for camera 3
    // that becomes "camera3".
    return stem.empty() ? "camera" + std::to_string(camera) : stem;
}

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

namespace {
Mutex makerLock;
FolderMaker folderMaker GUARDED_BY(makerLock);

// A lone "/" is kept so the root stays a folder; "a//" becomes "a".
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string folderFor(const OutputFolder& where, const std::string& base) {
    if (!where.configured.empty()) return withoutTrailingSlash(where.configured);
    // With an empty base, the result is the bare defaultName, a relative path.
    return withoutTrailingSlash(base.empty() ? where.defaultName : base + "/" + where.defaultName);
}
}  // namespace

std::string outputFolderName(const OutputFolder& where) {
    const std::string base = folderOf(where.configPath);
    // A configPath without a slash also gives an empty base.
    if (where.configured.empty() && base.empty()) return {};
    return folderFor(where, base);
}

std::string resolveOutputFolder(const OutputFolder& where) {
    std::string folder = outputFolderName(where);
    if (folder.empty()) {
        Result<std::string> data = configurationFolder();
        // When configurationFolder fails, base is empty and the bare defaultName is used.
        folder = folderFor(where, data ? *data : std::string());
    }
    // The hook is copied under makerLock and called after the lock is released, so a maker stuck
    // on a slow file system holds no lock. Its Status is dropped.
    FolderMaker maker;
    {
        MutexLock lock(makerLock);
        maker = folderMaker;
    }
    (void)(maker ? maker(folder) : makeFolders(folder));
    return folder;
}

void setOutputFolderMaker(FolderMaker maker) {
    MutexLock lock(makerLock);
    folderMaker = std::move(maker);
}

// For example, folder "/v", stem "front", ext "png" and n 2 give "/v/front-2.png"; n 0 gives
// "/v/front.png".
std::string numberedPath(const std::string& folder, const std::string& stem, const std::string& ext, int n) {
    const std::string name = n == 0 ? stem : stem + "-" + std::to_string(n);
    return folder + "/" + name + "." + ext;
}

std::string freePath(const std::string& folder, const std::string& stem, const std::string& ext,
                     const std::function<bool(const std::string&)>& taken) {
    for (int n = 0; n <= MAX_NUMBER; ++n) {
        std::string path = numberedPath(folder, stem, ext, n);
        // A name counts as free only when nameKind finds nothing there and taken does not claim
        // it.
        if (nameKind(path) == NameKind::Free && !(taken && taken(path))) return path;
    }
    // When all 10000 names are in use, the plain name comes back even though it is taken;
    // claimFree relies on this to stop looping.
    return numberedPath(folder, stem, ext, 0);
}

bool PathClaims::claimed(const std::string& path) {
    MutexLock lock(mu_);
    return paths_.count(path) != 0;
}

std::string PathClaims::claimFree(const std::string& folder, const std::string& stem, const std::string& ext) {
    for (;;) {
        // freePath runs without mu_ held, because it asks the file system and its taken callback
        // takes mu_ itself. The insert below, under the lock, decides between callers racing for
        // one name.
        std::string path = freePath(folder, stem, ext, [this](const std::string& p) { return claimed(p); });
        MutexLock lock(mu_);
        if (paths_.insert(path).second) return path;
        // Claimed by another caller meanwhile: look again. When every numbered
        // name is taken, freePath gives the plain one, already claimed: share it.
        if (path == numberedPath(folder, stem, ext, 0)) return path;
    }
}

void PathClaims::release(const std::string& path) {
    MutexLock lock(mu_);
    // Erasing a path that is not in the set does nothing.
    paths_.erase(path);
}

Status writeNewFile(const std::string& folder, const std::string& stem, const std::string& ext,
                    const std::vector<uint8_t>& bytes, std::string* path) {
    return writeNewFileFrom(
        folder, stem, ext, [&bytes](const ByteSink& sink) { return sink(bytes.data(), bytes.size()); }, path);
}

namespace {
Mutex pieceWriterLock;
PieceWriter pieceWriter GUARDED_BY(pieceWriterLock);

PieceWriter currentPieceWriter() {
    MutexLock lock(pieceWriterLock);
    // Returns a copy, so the hook runs without pieceWriterLock held.
    return pieceWriter;
}

// Writes what produce makes to the open temporary file, flushed and closed.
Status fillTemporary(TemporaryFile& temp, const std::function<bool(const ByteSink&)>& produce) {
    const PieceWriter writer = currentPieceWriter();
    FileHandle& file = temp.file();
    Status written;
    const bool produced = produce([&](const uint8_t* data, size_t size) {
        // Each piece's Status is kept in written; a failed piece returns false, so produce can
        // stop.
        written = writer ? writer(temp.path(), file, data, size) : file.writeAll(data, size);
        return written.ok();
    });
    // Stopped by the producer itself: its caller knows why.
    if (!produced && written.ok()) written = CoreError::Unexpected;
    // The sync runs only after every piece was written.
    if (written) written = file.syncData();
    // A close failure becomes the result only when nothing failed earlier, so the first error is
    // the one reported.
    if (Status closed = file.close(); !closed && written) written = closed;
    return written;
}

// Gives the complete temporary file the first numbered name that is free.
Status nameNewFile(TemporaryFile& temp, const std::string& folder, const std::string& stem, const std::string& ext,
                   std::string* path) {
    for (int n = 0; n <= MAX_NUMBER; ++n) {
        const std::string candidate = numberedPath(folder, stem, ext, n);
        // False moves on to the next number; an error stops the search at once.
        const Result<bool> named = temp.renameIfFree(candidate);
        if (!named) return named.error();
        if (*named) {
            *path = candidate;
            return {};
        }
    }
    // Returned only when every name from 0 to 9999 was taken.
    return CoreError::OpenFile;
}
}  // namespace

void setPieceWriter(PieceWriter writer) {
    MutexLock lock(pieceWriterLock);
    pieceWriter = std::move(writer);
}

Status writeNewFileFrom(const std::string& folder, const std::string& stem, const std::string& ext,
                        const std::function<bool(const ByteSink&)>& produce, std::string* path,
                        const std::function<bool()>& keep) {
    *path = numberedPath(folder, stem, ext, 0);
    TemporaryFile temp(*path);  // removed when it goes, unless it was named
    if (Status created = temp.create(0644); !created) return created;
    if (Status filled = fillTemporary(temp, produce); !filled) return filled;
    // keep is asked only once the file is complete, synced and closed; its refusal returns before
    // any name is taken.
    if (keep && !keep()) return CoreError::Unexpected;
    // *path changes from the plain name only when a rename succeeds.
    return nameNewFile(temp, folder, stem, ext, path);
}
