#include "core/config/config_saver.h"

#include <utility>

#include "boundary/bridge.h"
#include "core/config/config_save.h"
#include "core/core_log.h"
#include "platform/error_names.h"

ConfigSaver::ConfigSaver(Write write, Written written) : write_(std::move(write)), written_(std::move(written)) {}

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
Status writeSave(const ConfigSave& save) {
    Status written = writeConfigurationFile(save.path, *save.state, save.layouts);
    if (!written)
        coreLog("[core] config save failed: %s (%s)", coreErrorName(written.error()),
                errorReason(written.error()).c_str());
    return written;
}

void tellGui(const ConfigSave& save, const Status& written) {
    gui_config_saved(written ? 0 : 1, save.path.c_str(), written ? "" : errorReason(written.error()).c_str());
}

ConfigSaver& saver() {
    static ConfigSaver* s = new ConfigSaver(writeSave, tellGui);  // its thread may outlive main
    return *s;
}
}  // namespace

void queueConfigSave(ConfigSave save) { saver().queue(std::move(save)); }

bool settleConfigSaves(std::chrono::milliseconds allowed) { return saver().settle(allowed); }
