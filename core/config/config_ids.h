#pragma once
// Ids of cameras, layouts and folders: random version-4 GUIDs, lower-case 8-4-4-4-12.
#include <string>

#include "core/config/config_document.h"
#include "foundation/core_error.h"

// A new id, or an empty string when the system's random source failed.
std::string newUuid();

// Gives every camera, then layout, then folder without an id a new one. When
// any was given and save_path is not empty, the document is written there at
// once; a failed write is ignored (the next save tries again). Fails with
// OutOfMemory, or Unexpected when no random id could be made.
Status assignMissingIds(const std::string& save_path, ConfigDocument& doc);
