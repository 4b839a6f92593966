#pragma once
// Ids of cameras, layouts and folders for a loaded document; new ids come
// from newGuidString (platform/random.h), the one id maker of core and GUI.
#include <string>

#include "core/config/config_document.h"
#include "foundation/core_error.h"

// Gives every camera, then layout, then folder without an id a new one. When
// any was given and save_path is not empty, the document is written there at
// once; a failed write is ignored (the next save tries again). Fails with
// OutOfMemory, or Unexpected when no random id could be made.
Status assignMissingIds(const std::string& save_path, ConfigDocument& doc);
