#include "core/core_main.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "boundary/bridge.h"
#include "boundary/coded_values.h"
#include "core/camera_manager.h"
#include "core/connection/stream_switch.h"
#include "core/config/config_load.h"
#include "core/connection/ffmpeg_log_bridge.h"
#include "core/control/command_worker.h"
#include "foundation/monotonic_clock.h"
#include "core/config/closing_claim.h"
#include "core/config/config_path.h"
#include "core/config/config_records.h"
#include "core/config/config_values.h"
#include "core/config/config_save.h"
#include "core/config/config_saver.h"
#include "core/config/unsaved_marker.h"
#include "core/core_log.h"
#include "core/core_state.h"
#include "core/entry_points.h"
#include "platform/fatal_signals.h"
#include "platform/standard_error.h"
#include "platform/start_claim.h"

namespace {
// How long the end of the program waits for the last configuration save.
constexpr auto CONFIG_SAVE_EXIT_WAIT = std::chrono::seconds(5);
// How long it then waits for the marker that tells the next start so.
constexpr auto UNSAVED_MARKER_WAIT = std::chrono::seconds(1);

// Crash line of the core, written from the fatal-signal dispatcher: stack
// buffer and write(2) only, given up when standard error does not take it at once.
void appendText(char* buf, size_t cap, size_t& used, const char* text) {
    while (*text && used + 1 < cap) buf[used++] = *text++;
}

void appendNumber(char* buf, size_t cap, size_t& used, unsigned long value, unsigned base) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && n < static_cast<int>(sizeof digits));
    while (n > 0 && used + 1 < cap) buf[used++] = digits[--n];
}

void writeCoreCrashLine(int signal, void* fault_address, void* const*, int) {
    char line[128];
    size_t used = 0;
    appendText(line, sizeof line, used, "PANIC: fatal signal ");
    appendNumber(line, sizeof line, used, static_cast<unsigned long>(signal), 10);
    appendText(line, sizeof line, used, " at 0x");
    appendNumber(line, sizeof line, used, reinterpret_cast<unsigned long>(fault_address), 16);
    appendText(line, sizeof line, used, "\n");
    writeStandardErrorNoWait(line, used);
}

struct StartupConfig {
    bool have_path = false;
    std::string save_path;  // the file saves go to ("" when settings are not saved)
    std::string unsaved_marker;  // where the exit tells the next start, when beside the file cannot
    std::vector<LayoutRecord> layouts;
};

// Loads the configuration into the zero-filled state. Without a path the state
// stays all zero and nothing is ever read or saved.
StartupConfig loadIntoState(StateSnapshot& state) {
    StartupConfig out;
    Result<std::string> path = configPath();
    if (!path) return out;
    // One program per file, claimed before the file is read: a copy that is
    // still ending has saved by the time it lets go. A start that ends here
    // reads nothing; gui_run says why.
    const StartClaim& start = claimForThisProcess(*path);
    if (start.outcome != StartClaim::Outcome::Run) return out;
    out.have_path = true;
    out.unsaved_marker = runtimeUnsavedMarkerPath(*path);
    if (reportUnsavedFromLastRun(*path, out.unsaved_marker)) gui_config_unsaved_last_run(path->c_str());
    LoadedConfig loaded = loadConfiguration(*path);
    if (!start.saveable)
        coreLog("[core] no lock on the configuration file could be had (%s); settings will not be saved",
                start.note.c_str());
    const bool savable = loaded.savable && start.saveable;
    out.save_path = savable ? *path : std::string();
    fillSnapshot(loaded.document, out.save_path, state);
    out.layouts = layoutRecords(loaded.document);  // from the same read, ids included
    if (loaded.partial && savable) holdFileUntilChanged(state, out.layouts);
    return out;
}

// One CameraObject per camera; false after the first that cannot be created.
bool createCameraObjects(const StateSnapshot& state) {
    for (int32_t i = 0; i < state.camera_count; ++i) {
        Result<CameraObject*> object = addCamera();
        if (!object) {
            coreLog("[core] out of memory adding camera %d", i);
            return false;
        }
        MutexLock guard((*object)->lock);  // not yet seen by any other thread
        (*object)->ptz_protocol = knownPtzProtocol(state.cameras[i].ptz_protocol);
    }
    return true;
}

void tearDownCamera(CameraObject* object) {
    ThreadHandle connectWorker;
    {
        MutexLock guard(object->lock);
        connectWorker = std::move(object->connect_worker);
    }
    connectWorker.join();
    ThreadHandle commandWorker;
    {
        MutexLock guard(object->control.lock);
        object->control.exit_requested = true;
        commandWorker = std::move(object->control.worker);
    }
    object->control.cond.notify_all();
    commandWorker.join();
    {
        MutexLock guard(object->control.lock);
        object->control.queue.clear();
        freeControlState(object->control);
    }
    stopStream(object);
    destroyStreamState(object->current.exchange(nullptr));
    {
        MutexLock guard(object->lock);
        freeProfiles(object);
    }
    delete object;
}

// After gui_run, unless on_quit already shut the core down: then the core
// frees nothing and threads still winding down end with the process.
void shutDownCore() {
    CoreState& core = coreState();
    if (core.quitting.load()) return;
    int32_t count = core.camera_count.load();
    for (int32_t i = 0; i < count; ++i) tearDownCamera(core.cameras[static_cast<size_t>(i)]);
    core.camera_count.store(0);
    core.cameras.fill(nullptr);
}

// Exit codes lie in 0..255; anything else (a failed GUI start-up) becomes 1.
int exitCodeOf(int code) { return (code < 0 || code > 255) ? 1 : code; }

int runCore() {
    auto state = std::make_unique<StateSnapshot>();  // zero-filled
    StartupConfig config = loadIntoState(*state);
    if (!createCameraObjects(*state)) {
        shutDownCore();
        return 1;
    }
    CoreCallbacks callbacks = makeCoreCallbacks();
    if (config.have_path && !config.layouts.empty())
        gui_set_layouts(config.layouts.data(), static_cast<int>(config.layouts.size()));
    config.layouts = {};
    int code = gui_run(&callbacks, nullptr, state.get());
    coreLog("[core] gui_run returned %d", code);
    // The window is gone: later starts may run once the last save is written
    // or given up (a bounded wait, as the disk may not answer), before any
    // other wait here.
    letGoOfClaimOnceSaved();
    const LastSave lastSave = finishLastSave(config.save_path, CONFIG_SAVE_EXIT_WAIT);
    if (coreState().quitting.load()) stopAllMovesBeforeExit(monotonicMs() + QUIT_STOP_BUDGET_MS);
    shutDownCore();
    // Stream threads stopped by the last entry points end before the process does.
    if (!waitForTeardowns(std::chrono::seconds(3))) coreLog("[core] stream teardown still running at exit");
    if (lastSave == LastSave::GivenUp) tellUnsavedAtExit(config.save_path, config.unsaved_marker, UNSAVED_MARKER_WAIT);
    return exitCodeOf(code);
}
}  // namespace

int coreMain(int, char**) {
    installFatalSignalDispatcher();
    prepareStandardErrorNoWait();  // the crash line's way to standard error, ready before any crash
    setCoreCrashWriter(writeCoreCrashLine);
    coreLog("[core] main: entry");
    installFfmpegLogBridge();
    try {
        return runCore();
    } catch (const std::bad_alloc&) {
        coreLog("[core] out of memory during start-up");
        return 1;
    }
}
