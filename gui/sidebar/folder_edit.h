#pragma once
// The folder list of the state record: rename, remove and reorder (adding is
// core_folder_add, shared with the devices import).
// Pure functions; each returns whether it changed the record.
#include <string>

#include "boundary/state_records.h"
#include "boundary/core_services.h"  // core_folder_add

// Gives folder index a new name; refused for an invalid index or an unchanged name.
bool renameFolder(StateSnapshot& s, int folder, const std::string& name);

// Removes folder index; every camera slot (deleted ones too) filed in it goes
// back to the top level, and the later folders move down one place.
bool removeFolder(StateSnapshot& s, int folder);

// Takes the folder at from out and puts it before the folder at to (after it
// when after is set). Refused unless both are valid and differ.
bool moveFolder(StateSnapshot& s, int from, int to, bool after);

// Whether index names a folder of the list.
bool validFolder(const StateSnapshot& s, int folder);
