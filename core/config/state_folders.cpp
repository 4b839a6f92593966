/*
 * Keeps the state record's folder list: reads its count clamped to the table's size and appends
 * each new folder in the first free slot.
 */
#include "core/config/state_folders.h"

#include <algorithm>
#include <cstring>

#include "foundation/fixed_text.h"

int stateFolderCount(const StateSnapshot& s) { return std::clamp(s.folder_count, 0, MAX_FOLDERS); }

bool addFolder(StateSnapshot& s, std::string_view id, std::string_view name) {
    const int count = stateFolderCount(s);
    if (count >= MAX_FOLDERS || id.empty()) return false;
    FolderRecord& f = s.folders[count];
    // Zeroing clears whatever the slot held before, so fields not set below read as zero.
    std::memset(&f, 0, sizeof f);
    copyToFixed(f.id, id);
    copyToFixed(f.name, name);
    s.folder_count = count + 1;
    return true;
}
