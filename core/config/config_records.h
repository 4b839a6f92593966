#pragma once
// Between the configuration document and the shared records: filling the
// start-up StateSnapshot and LayoutRecords, and turning the GUI's records back
// into a document to save.

#include <string>
#include <vector>

#include "boundary/state_records.h"
#include "core/config/config_document.h"

// Copies the settings, the first 128 cameras and the first 32 folders into the
// zero-filled snapshot, with config_path = path. Strings are cut at a character
// boundary to their buffers; an empty camera name becomes the host.
void fillSnapshot(const ConfigDocument& doc, const std::string& path, StateSnapshot& state);

// The document's layouts as records (at most 64, at most 128 cells each), each
// cell's camera_index resolved to the first of the first 128 cameras with that id.
std::vector<LayoutRecord> layoutRecords(const ConfigDocument& doc);

// The document that saves state (deleted cameras left out) and layouts.
ConfigDocument documentFromRecords(const StateSnapshot& state, const std::vector<LayoutRecord>& layouts);
