/*
 * Edits the folder list of a state snapshot in place. Each function first checks its indices with
 * validFolder, then shifts records inside the fixed folders array. Removal lowers folder_count and
 * clears the folder field of every camera slot, up to camera_count, that held the removed folder's
 * id.
 */
#include "gui/sidebar/folder_edit.h"

#include <algorithm>
#include <cstring>

#include "foundation/fixed_text.h"

bool validFolder(const StateSnapshot& s, int folder) { return folder >= 0 && folder < core_folder_count(&s); }

bool renameFolder(StateSnapshot& s, int folder, const std::string& name) {
    if (!validFolder(s, folder)) return false;
    char cut[sizeof(FolderRecord::name)];
    copyToFixed(cut, name);
    // The comparison uses the fixed-size text exactly as it would be stored, so the check for an
    // unchanged name matches what the record would hold.
    if (std::strcmp(cut, s.folders[folder].name) == 0) return false;
    std::memcpy(s.folders[folder].name, cut, sizeof cut);
    return true;
}

bool removeFolder(StateSnapshot& s, int folder) {
    if (!validFolder(s, folder)) return false;
    const int count = core_folder_count(&s);
    const std::string_view id = fixedText(s.folders[folder].id);
    const int cameras = std::clamp(s.camera_count, 0, MAX_CAMERAS);
    for (int i = 0; i < cameras; ++i)
        if (fixedText(s.cameras[i].folder) == id) std::memset(s.cameras[i].folder, 0, sizeof s.cameras[i].folder);
    for (int f = folder; f + 1 < count; ++f) s.folders[f] = s.folders[f + 1];
    // The freed last slot is zeroed, so no copy of the shifted record stays behind past the new
    // folder_count.
    std::memset(&s.folders[count - 1], 0, sizeof(FolderRecord));
    s.folder_count = count - 1;
    return true;
}

bool moveFolder(StateSnapshot& s, int from, int to, bool after) {
    if (!validFolder(s, from) || !validFolder(s, to) || from == to) return false;
    const int count = core_folder_count(&s);
    int target = to;
    if (from < to) --target;
    // Example with A B C D: moving from 0 before 2 gives target 1, and taking A out then inserting
    // gives B A C D. With after set, target is 2 and the result is B C A D.
    if (after) ++target;
    // With the record taken out, count - 1 is the index past the last one: the end.
    target = std::clamp(target, 0, count - 1);
    const FolderRecord moved = s.folders[from];
    for (int f = from; f + 1 < count; ++f) s.folders[f] = s.folders[f + 1];
    for (int f = count - 1; f > target; --f) s.folders[f] = s.folders[f - 1];
    s.folders[target] = moved;
    return true;
}
