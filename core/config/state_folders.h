#pragma once
// The folder list of the state record: its count and the one way a folder is appended.
#include <string_view>

#include "boundary/state_records.h"

// folder_count brought into 0..MAX_FOLDERS.
int stateFolderCount(const StateSnapshot& s);

// Appends a folder with this id and name (name cut to 127 bytes at a
// character boundary). Refused when the list holds MAX_FOLDERS or the id is empty.
bool addFolder(StateSnapshot& s, std::string_view id, std::string_view name);
