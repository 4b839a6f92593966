/*
 * Gives TemporaryFile its Linux behaviour. create builds names from folder_, the hidden prefix and
 * six random letters or digits, and opens them with CreateNew, trying another name while names are
 * taken. The rename methods give the file its real name and set kept_, so the destructor leaves it
 * in place; without that the destructor unlinks a file that create made. renameIfFree falls back
 * from a no-replace rename to a hard link and then to looking before renaming, as the file system
 * allows. isTemporaryNameOf accepts exactly the shape of name that create produces.
 */
#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "foundation/path_parts.h"
#include "platform/error_names.h"
#include "platform/random.h"

namespace {
constexpr int SUFFIX_LENGTH = 6;
// create gives up with OpenFile after this many names turn out to be taken.
constexpr int CREATE_TRIES = 100;
constexpr char SUFFIX_LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// 62 symbols; sizeof also counts the terminating zero, hence the minus one.
constexpr unsigned LETTER_COUNT = sizeof SUFFIX_LETTERS - 1;


std::string prefixFor(const std::string& target) { return "." + fileNameOfPath(target) + ".tmp-"; }

// Six letters or digits; from the clock and a counter when the system's random source fails.
std::string randomSuffix() {
    uint8_t bytes[SUFFIX_LENGTH];
    if (!randomBytes(bytes, sizeof bytes)) {
        static std::atomic<uint64_t> counter{0};
        // The clock ticks are xored with the counter times a constant so that two calls in the
        // same tick still differ; each byte takes the low 8 bits, then mix rotates right by 8.
        uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string suffix;
    // Each byte picks a symbol by remainder, so the suffix holds only the letters and digits that
    // isTemporaryNameOf accepts.
    for (uint8_t b : bytes) suffix += SUFFIX_LETTERS[b % LETTER_COUNT];
    return suffix;
}

// errno values that mean renameat2 or its flag is unsupported here, as opposed to a real failure.
bool renameUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }
// EPERM is included because link reports it on file systems without hard links.
bool linkUnsupported(int err) { return err == EPERM || err == ENOSYS || err == EOPNOTSUPP; }
}  // namespace

TemporaryFile::TemporaryFile(const std::string& target) : folder_(folderOfPath(target)), prefix_(prefixFor(target)) {}

TemporaryFile::~TemporaryFile() {
    (void)file_.close();
    // A file that was never created or was already given its name is not unlinked.
    if (created_ && !kept_) ::unlink(path_.c_str());
}

Status TemporaryFile::create(unsigned mode) {
    for (int i = 0; i < CREATE_TRIES; ++i) {
        const std::string candidate = folder_ + "/" + prefix_ + randomSuffix();
        if (Status opened = file_.open(candidate, FileOpen::CreateNew, mode); !opened) {
            // CreateNew fails on an existing name; that case tries a fresh name, while any other
            // failure is returned at once.
            if (file_.nameTaken()) continue;
            return opened;
        }
        // path_ and created_ are set only after a successful open, so the destructor unlinks only
        // a file this object made.
        path_ = candidate;
        created_ = true;
        return {};
    }
    return CoreError::OpenFile;
}

Status TemporaryFile::renameOver(const std::string& target) {
    // On failure kept_ stays false, so the destructor still removes the temporary file.
    if (std::rename(path_.c_str(), target.c_str()) != 0) return errorFromErrno(errno);
    kept_ = true;
    return {};
}

Result<bool> TemporaryFile::renameIfFree(const std::string& target) {
    // RENAME_NOREPLACE checks and renames in one step and fails with EEXIST when target exists.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        kept_ = true;
        return true;
    }
    if (errno == EEXIST) return false;
    if (!renameUnsupported(errno)) return errorFromErrno(errno);
    // A file system without that rename (a network share): a second name, then the temporary one goes.
    if (::link(path_.c_str(), target.c_str()) == 0) {
        // link never replaces an existing name; once target names the file, the temporary name is
        // dropped and a failed unlink is ignored.
        kept_ = true;
        (void)::unlink(path_.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    if (!linkUnsupported(errno)) return errorFromErrno(errno);
    return renameAfterLooking(target);
}

Result<bool> TemporaryFile::renameAfterLooking(const std::string& target) {
    const NameKind kind = nameKind(target);
    // Unknown is reported as AccessDenied; any kind other than Free means the name is taken.
    if (kind == NameKind::Unknown) return CoreError::AccessDenied;
    if (kind != NameKind::Free) return false;
    if (Status renamed = renameOver(target); !renamed) return renamed.error();
    return true;
}

bool isTemporaryNameOf(const std::string& name, const std::string& target) {
    const std::string prefix = prefixFor(target);
    // The length must be exactly the prefix plus six: for target "a" the prefix ".a.tmp-" has 7
    // characters, so only 13-character names match.
    if (name.size() != prefix.size() + SUFFIX_LENGTH || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}
