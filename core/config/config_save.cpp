#include "core/config/config_save.h"

#include <new>
#include <optional>

#include "core/config/config_records.h"
#include "core/config/config_writer.h"
#include "core/core_log.h"
#include "platform/file_io.h"
#include "platform/mutex.h"

namespace {
Mutex heldLock;
std::optional<std::string> heldText GUARDED_BY(heldLock);  // the text a partly loaded file was read as

// True when text is what a partly loaded file was read as: nothing to save yet.
bool unchangedSinceLoad(const std::string& text) {
    MutexLock guard(heldLock);
    if (!heldText) return false;
    if (*heldText == text) return true;
    heldText.reset();
    return false;
}
}  // namespace

Status writeConfigurationFile(const std::string& path, const StateSnapshot& state,
                              const std::vector<LayoutRecord>& layouts, const WriteGoAhead& goAhead) {
    if (path.empty()) return CoreError::FileNotFound;
    std::string text;
    try {
        text = configText(documentFromRecords(state, layouts));
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
    if (unchangedSinceLoad(text)) {
        coreLog("[core] nothing changed since start-up; the partly loaded config file is left as it is");
        return {};
    }
    return writeFileSafely(path, text, goAhead);
}

void holdFileUntilChanged(const StateSnapshot& loaded, const std::vector<LayoutRecord>& layouts) {
    try {
        std::string text = configText(documentFromRecords(loaded, layouts));
        MutexLock guard(heldLock);
        heldText = std::move(text);
    } catch (const std::bad_alloc&) {
        // Without the text every save writes; the .bad copy still holds the file.
    }
}
