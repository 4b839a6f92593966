/*
 * Gives every camera, layout and folder that lacks an id a new GUID string, then saves the
 * document once if any id was added.
 */
#include "core/config/config_ids.h"

#include <new>

#include "core/config/config_writer.h"
#include "platform/random.h"

namespace {
// Returns false when an id was needed and none could be made.
template <typename Entries>
bool giveIds(Entries& entries, bool& given) {
    for (auto& entry : entries) {
        if (!entry.id.empty()) continue;
        entry.id = newGuidString();
        // An empty string from newGuidString means no id could be made.
        if (entry.id.empty()) return false;
        given = true;
    }
    return true;
}
}  // namespace

Status assignMissingIds(const std::string& save_path, ConfigDocument& doc) {
    bool given = false;
    try {
        // The checks short-circuit, so on failure the ids given so far stay in doc.
        if (!giveIds(doc.cameras, given) || !giveIds(doc.layouts, given) || !giveIds(doc.folders, given))
            return CoreError::Unexpected;
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
    if (given && !save_path.empty()) {
        // The write result is discarded, and success is reported either way.
        Status ignored = writeConfig(save_path, doc);
        (void)ignored;
    }
    return {};
}
