#include "core/config/unsaved_marker.h"

#include "core/core_log.h"
#include "platform/error_names.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/instance_key.h"
#include "platform/mutex.h"
#include "platform/paths.h"
#include "platform/standard_error.h"
#include "platform/threads.h"

namespace {
constexpr std::size_t MARKER_READ_LIMIT = 4096;
// How long the exit's line waits for a standard error that is a file.
constexpr auto STDERR_LINE_WAIT = std::chrono::milliseconds(500);

using MarkerWriter = std::function<Status(const std::string& path, const std::string& text)>;

struct WriterSeam {
    Mutex mu;
    MarkerWriter write GUARDED_BY(mu);  // null: writeFileSafely
};

WriterSeam& writerSeam() {
    static WriterSeam* seam = new WriterSeam;  // read by marker threads, which may outlive main
    return *seam;
}

Status writeMarkerFile(const std::string& path, const std::string& text) {
    WriterSeam& seam = writerSeam();
    MarkerWriter write;
    {
        MutexLock lock(seam.mu);
        write = seam.write;
    }
    return write ? write(path, text) : writeFileSafely(path, text);
}

// Writes the marker on a thread of its own, waited for up to allowed. True when it was written in time.
bool writeMarkerWithin(const std::string& path, const std::string& text, std::chrono::milliseconds allowed) {
    const BoundedRun run = runWithin(allowed, [path, text] {
        Status written = writeMarkerFile(path, text);
        if (!written)
            coreLog("[core] the unsaved-settings marker %s could not be written (%s)", path.c_str(),
                    errorReason(written.error()).c_str());
        return written.ok();
    });
    if (run == BoundedRun::NoThread)
        coreLog("[core] no thread for the unsaved-settings marker %s: not written", path.c_str());
    if (run == BoundedRun::StillRunning)  // the thread ends with the process
        coreLog("[core] the unsaved-settings marker %s is still being written at exit", path.c_str());
    return run == BoundedRun::Succeeded;
}

// Logs and removes one marker; false when there is none.
bool reportMarker(const std::string& path) {
    if (path.empty() || nameKind(path) == NameKind::Free) return false;
    Result<std::string> text = readFileUpTo(path, MARKER_READ_LIMIT);
    std::string told = text ? *text : "(unreadable: " + errorReason(text.error()) + ")";
    while (!told.empty() && (told.back() == '\n' || told.back() == '\r')) told.pop_back();
    coreLog("[core] the last run ended with settings not saved: %s", told.c_str());
    if (Status removed = removeFile(path); !removed)
        coreLog("[core] the unsaved-settings marker %s could not be removed (%s)", path.c_str(),
                errorReason(removed.error()).c_str());
    return true;
}
}  // namespace

std::string unsavedMarkerPath(const std::string& configPath) { return configPath + ".unsaved"; }

std::string runtimeUnsavedMarkerPath(const std::string& configPath) {
    Result<std::string> folder = runtimeFolder();
    if (!folder) return {};
    std::string name = instanceKeyOf(configPath).lockName;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return *folder + "/" + name + ".unsaved";
}

void tellUnsavedAtExit(const std::string& configPath, const std::string& runtimeMarker,
                       std::chrono::milliseconds allowed) {
    if (configPath.empty()) return;
    const std::string line = "halvorine-vivuvoz: the last settings change was not saved: " + configPath +
                             " did not answer before the program ended\n";
    // The process is ending: a standard error whose reader stopped, or a file
    // on a share that does not answer, must not hold it.
    writeStandardErrorWithin(line.data(), line.size(), STDERR_LINE_WAIT);
    const std::string text = "the last settings change was not written to " + configPath + " before the program ended\n";
    if (writeMarkerWithin(unsavedMarkerPath(configPath), text, allowed) || runtimeMarker.empty()) return;
    if (writeMarkerWithin(runtimeMarker, text, allowed))
        coreLog("[core] the unsaved-settings marker was written to %s instead", runtimeMarker.c_str());
}

bool reportUnsavedFromLastRun(const std::string& configPath, const std::string& runtimeMarker) {
    // Both may be there: the one beside the file can land after the exit, once its folder answers again.
    const bool beside = reportMarker(unsavedMarkerPath(configPath));
    const bool inRuntime = reportMarker(runtimeMarker);
    return beside || inRuntime;
}

void setUnsavedMarkerWriter(MarkerWriter write) {
    WriterSeam& seam = writerSeam();
    MutexLock lock(seam.mu);
    seam.write = std::move(write);
}
