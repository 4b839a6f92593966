/*
 * Runs configuration saves on one background thread. Only the newest save is kept in waiting_, and
 * it is written outside the lock. A shared Landing state and a go-ahead callback decide, under one
 * lock, whether a write still under way may still replace the file once giveUp is called. The free
 * functions wrap a single saver that is never destroyed, plus a swappable writer used by tests.
 */
#include "core/config/config_saver.h"

#include <utility>

#include "boundary/bridge.h"
#include "core/config/config_save.h"
#include "core/core_log.h"
#include "platform/error_names.h"

ConfigSaver::ConfigSaver(Write write, Written written, Pending pending)
    : write_(std::move(write)), written_(std::move(written)), pending_(std::move(pending)) {}

// Setting stop_ does not drop work: run returns only when nothing waits, so any waiting save is
// written before join returns.
ConfigSaver::~ConfigSaver() {
    {
        MutexLock lock(mu_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ConfigSaver::queue(ConfigSave save) {
    {
        MutexLock lock(mu_);
        if (givenUp_) return true;  // the program is ending without its saves
        // The thread is started on the first queue. If starting fails, started_ stays false and
        // each later queue tries again.
        if (!started_) started_ = thread_.start([this] { run(); });
        if (started_) {
            if (waiting_) ++replaced_;
            waiting_ = std::make_unique<ConfigSave>(std::move(save));
            // pending_(true) is reported only when nothing was pending, so repeated queues do not
            // repeat the report.
            if (!toldPending_ && pending_) pending_(true);
            toldPending_ = true;
            changed_.notify_all();
            return true;
        }
    }
    // The fallback write has no go-ahead, so giveUp cannot stop it. Its outcome is still reported.
    const Status written = write_(save, {});
    if (written_) written_(save, written);
    return false;
}

void ConfigSaver::run() {
    nameCurrentThread("hv-config-save");
    UniqueLock lock(mu_);
    for (;;) {
        changed_.wait(lock.native(), [this]() REQUIRES(mu_) { return waiting_ != nullptr || stop_; });
        if (!waiting_) return;  // asked to stop with nothing left
        std::unique_ptr<ConfigSave> save = std::move(waiting_);
        busy_ = true;
        // Each taken save starts as Writing, which clears a GivenUp left over from an earlier
        // write.
        landing_ = Landing::Writing;
        // The lock is released during the write so that queue, giveUp and settle never wait on the
        // disk.
        lock.unlock();
        writeTaken(*save);
        save.reset();
        lock.lock();
        busy_ = false;
        // pending_(false) is reported only once no newer save arrived during the write.
        if (!waiting_ && toldPending_) {
            toldPending_ = false;
            if (pending_) pending_(false);
        }
        changed_.notify_all();
        std::vector<std::function<void()>> hooks = takeHooksWhenSettled();
        if (hooks.empty()) continue;
        lock.unlock();
        // Hooks run without the lock, so they may call back into the saver.
        for (auto& hook : hooks) hook();
        lock.lock();
    }
}

void ConfigSaver::writeTaken(const ConfigSave& save) {
    const Status written = write_(save, [this] { return mayLand(); });
    bool givenUp = false;
    {
        MutexLock lock(mu_);
        givenUp = landing_ == Landing::GivenUp;
    }
    // A write given up is not a failure to tell: the program is ending.
    if (written_ && !givenUp) written_(save, written);
}

// The check and the move to Renaming happen under mu_ together, so giveUp either wins before this
// point or sees Renaming and is refused.
bool ConfigSaver::mayLand() {
    MutexLock lock(mu_);
    if (landing_ == Landing::GivenUp) return false;
    landing_ = Landing::Renaming;
    return true;
}

// A write that was given up counts as settled even while it is still running. settle does not
// count it, because settle waits for busy_ to clear.
bool ConfigSaver::settledLocked() { return !waiting_ && (!busy_ || landing_ == Landing::GivenUp); }

std::vector<std::function<void()>> ConfigSaver::takeHooksWhenSettled() {
    if (!settledLocked()) return {};
    return std::move(settledHooks_);
}

void ConfigSaver::whenSettled(std::function<void()> then) {
    {
        MutexLock lock(mu_);
        if (!settledLocked()) {
            settledHooks_.push_back(std::move(then));
            return;
        }
    }
    then();
}

bool ConfigSaver::giveUp() {
    std::vector<std::function<void()>> hooks;
    {
        MutexLock lock(mu_);
        givenUp_ = true;
        waiting_.reset();
        // giveUp is refused here, but givenUp_ stays set and the waiting save is dropped. The
        // hooks then run from run() after the rename finishes.
        if (busy_ && landing_ == Landing::Renaming) return false;  // its hooks run when it ends
        if (busy_) landing_ = Landing::GivenUp;
        if (!busy_ && toldPending_) {
            toldPending_ = false;
            if (pending_) pending_(false);
        }
        hooks = takeHooksWhenSettled();
        changed_.notify_all();
    }
    for (auto& hook : hooks) hook();
    return true;
}

bool ConfigSaver::settle(std::chrono::milliseconds allowed) {
    UniqueLock lock(mu_);
    return changed_.wait_for(lock.native(), allowed, [this]() REQUIRES(mu_) { return !waiting_ && !busy_; });
}

uint64_t ConfigSaver::replacedCount() {
    MutexLock lock(mu_);
    return replaced_;
}

namespace {
struct WriterSeam {
    Mutex mu;
    ConfigSaver::Write write GUARDED_BY(mu);  // null: the file
};

WriterSeam& writerSeam() {
    static WriterSeam* seam = new WriterSeam;  // read by the saver's thread, which may outlive main
    return *seam;
}

Status writeFile(const ConfigSave& save, const WriteGoAhead& goAhead) {
    WriterSeam& seam = writerSeam();
    ConfigSaver::Write write;
    {
        MutexLock lock(seam.mu);
        write = seam.write;
    }
    // With no test writer set, the save goes to the real file, using its snapshot and layouts.
    return write ? write(save, goAhead) : writeConfigurationFile(save.path, *save.state, save.layouts, goAhead);
}

Status writeSave(const ConfigSave& save, const WriteGoAhead& goAhead) {
    Status written = writeFile(save, goAhead);
    // A Cancelled error is logged as given up at exit; any other error is logged as a failure,
    // with its name and reason.
    if (!written && written.error() == CoreError::Cancelled)
        coreLog("[core] config save to %s given up at exit: the file keeps what it had", save.path.c_str());
    else if (!written)
        coreLog("[core] config save failed: %s (%s)", coreErrorName(written.error()),
                errorReason(written.error()).c_str());
    return written;
}

void tellGui(const ConfigSave& save, const Status& written) {
    // The GUI gets 0 and an empty reason on success, or 1 and the error's reason on failure.
    gui_config_saved(written ? 0 : 1, save.path.c_str(), written ? "" : errorReason(written.error()).c_str());
}

ConfigSaver& saver() {
    // Its thread may outlive main.
    static ConfigSaver* s = new ConfigSaver(writeSave, tellGui, [](bool pending) { gui_config_save_pending(pending); });
    return *s;
}
}  // namespace

void queueConfigSave(ConfigSave save) { saver().queue(std::move(save)); }

bool settleConfigSaves(std::chrono::milliseconds allowed) { return saver().settle(allowed); }

void whenConfigSavesSettle(std::function<void()> then) { saver().whenSettled(std::move(then)); }

bool giveUpConfigSaves() { return saver().giveUp(); }

void setConfigFileWriter(ConfigSaver::Write write) {
    WriterSeam& seam = writerSeam();
    MutexLock lock(seam.mu);
    seam.write = std::move(write);
}
