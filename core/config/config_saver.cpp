#include "core/config/config_saver.h"

#include <utility>

#include "boundary/bridge.h"
#include "core/config/config_save.h"
#include "core/core_log.h"
#include "platform/error_names.h"

ConfigSaver::ConfigSaver(Write write, Written written, Pending pending)
    : write_(std::move(write)), written_(std::move(written)), pending_(std::move(pending)) {}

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
        if (!started_) started_ = thread_.start([this] { run(); });
        if (started_) {
            if (waiting_) ++replaced_;
            waiting_ = std::make_unique<ConfigSave>(std::move(save));
            if (!toldPending_ && pending_) pending_(true);
            toldPending_ = true;
            changed_.notify_all();
            return true;
        }
    }
    const Status written = write_(save);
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
        lock.unlock();
        const Status written = write_(*save);
        if (written_) written_(*save, written);
        save.reset();
        lock.lock();
        busy_ = false;
        if (!waiting_ && toldPending_) {
            toldPending_ = false;
            if (pending_) pending_(false);
        }
        changed_.notify_all();
    }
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

Status writeFile(const ConfigSave& save) {
    WriterSeam& seam = writerSeam();
    ConfigSaver::Write write;
    {
        MutexLock lock(seam.mu);
        write = seam.write;
    }
    return write ? write(save) : writeConfigurationFile(save.path, *save.state, save.layouts);
}

Status writeSave(const ConfigSave& save) {
    Status written = writeFile(save);
    if (!written)
        coreLog("[core] config save failed: %s (%s)", coreErrorName(written.error()),
                errorReason(written.error()).c_str());
    return written;
}

void tellGui(const ConfigSave& save, const Status& written) {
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

void setConfigFileWriter(ConfigSaver::Write write) {
    WriterSeam& seam = writerSeam();
    MutexLock lock(seam.mu);
    seam.write = std::move(write);
}
