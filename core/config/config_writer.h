#pragma once
// Writes the configuration file: one fixed layout of lines, built from the
// document in memory and written to the file in one safe replace.

#include <string>
#include <string_view>

#include "core/config/config_document.h"
#include "foundation/core_error.h"

// The whole file text of doc.
std::string configText(const ConfigDocument& doc);

// The Camera element's attributes (without "<Camera" and " />"), as in the file.
void appendCameraAttributes(std::string& out, const ConfigCamera& cam);

// Builds the text and replaces the file at path with it (OutOfMemory, or the
// file system's error).
Status writeConfig(const std::string& path, const ConfigDocument& doc);
