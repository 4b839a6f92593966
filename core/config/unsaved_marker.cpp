#include "core/config/unsaved_marker.h"

#include <condition_variable>
#include <memory>

#include "core/core_log.h"
#include "platform/error_names.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/mutex.h"
#include "platform/standard_error.h"
#include "platform/threads.h"

namespace {
constexpr std::size_t MARKER_READ_LIMIT = 4096;
// How long the exit's line waits for a standard error that is a file.
constexpr auto STDERR_LINE_WAIT = std::chrono::milliseconds(500);

// The marker's write, shared with the thread that makes it (which may outlive the wait).
struct MarkerWrite {
    Mutex lock;
    std::condition_variable cond;
    bool done GUARDED_BY(lock) = false;
};

void writeMarker(const std::string& path, const std::string& text, const std::shared_ptr<MarkerWrite>& write) {
    Status written = writeFileSafely(path, text);
    if (!written)
        coreLog("[core] the unsaved-settings marker %s could not be written (%s)", path.c_str(),
                errorReason(written.error()).c_str());
    MutexLock guard(write->lock);
    write->done = true;
    write->cond.notify_all();
}
}  // namespace

std::string unsavedMarkerPath(const std::string& configPath) { return configPath + ".unsaved"; }

void tellUnsavedAtExit(const std::string& configPath, std::chrono::milliseconds allowed) {
    if (configPath.empty()) return;
    const std::string line = "halvorine-vivuvoz: the last settings change was not saved: " + configPath +
                             " did not answer before the program ended\n";
    // The process is ending: a standard error whose reader stopped, or a file
    // on a share that does not answer, must not hold it.
    writeStandardErrorWithin(line.data(), line.size(), STDERR_LINE_WAIT);
    const std::string text = "the last settings change was not written to " + configPath + " before the program ended\n";
    auto write = std::make_shared<MarkerWrite>();
    ThreadHandle thread;
    const std::string path = unsavedMarkerPath(configPath);
    if (!thread.start([path, text, write] { writeMarker(path, text, write); })) {
        coreLog("[core] no thread for the unsaved-settings marker: not written");
        return;
    }
    bool done = false;
    {
        UniqueLock guard(write->lock);
        done = write->cond.wait_for(guard.native(), allowed, [&]() REQUIRES(write->lock) { return write->done; });
    }
    if (done) {
        thread.join();
        return;
    }
    // The handle detaches: the thread ends with the process.
    coreLog("[core] the unsaved-settings marker %s is still being written at exit", path.c_str());
}

void reportUnsavedFromLastRun(const std::string& configPath) {
    const std::string path = unsavedMarkerPath(configPath);
    if (nameKind(path) == NameKind::Free) return;
    Result<std::string> text = readFileUpTo(path, MARKER_READ_LIMIT);
    std::string told = text ? *text : "(unreadable: " + errorReason(text.error()) + ")";
    while (!told.empty() && (told.back() == '\n' || told.back() == '\r')) told.pop_back();
    coreLog("[core] the last run ended with settings not saved: %s", told.c_str());
    if (Status removed = removeFile(path); !removed)
        coreLog("[core] the unsaved-settings marker %s could not be removed (%s)", path.c_str(),
                errorReason(removed.error()).c_str());
}
