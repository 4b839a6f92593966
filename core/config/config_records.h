#pragma once
// Between the configuration document and the shared records: filling the
// start-up StateSnapshot and LayoutRecords, and turning the GUI's records back
// into a document to save.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boundary/state_records.h"
#include "core/config/config_document.h"

// A document value that does not fit its field of the shared records whole:
// it is cut when copied, and the next save writes the cut value.
struct ConfigCut {
    std::string field;   // e.g. "password of camera 3"; never the value
    size_t length = 0;   // the value's length in bytes
    size_t room = 0;     // the bytes the field holds
};

// A numeric setting outside the range the program handles, and the value used instead.
struct SettingClamp {
    const char* name;
    int64_t value;
    int32_t used;
    int64_t low, high;
};

// Copies the settings, the first 128 cameras and the first 32 folders into the
// zero-filled snapshot, with config_path = path. Strings are cut at a character
// boundary to their buffers; an empty camera name becomes the host. Numeric
// settings are brought into the ranges the program handles (settingClamps).
// cuts, when given, receives every value that was cut.
void fillSnapshot(const ConfigDocument& doc, const std::string& path, StateSnapshot& state,
                  std::vector<ConfigCut>* cuts = nullptr);

// One camera of the document as its record (cut like fillSnapshot cuts it;
// an empty name becomes the host).
void fillCameraRecord(const ConfigCamera& camera, CameraRecord& record);

// The document's layouts as records (at most 64, at most 128 cells each), each
// cell's camera_index resolved to the first of the first 128 cameras with that id.
std::vector<LayoutRecord> layoutRecords(const ConfigDocument& doc, std::vector<ConfigCut>* cuts = nullptr);

// Every value of the document that the records cannot hold whole.
std::vector<ConfigCut> configCuts(const ConfigDocument& doc);

// Every numeric setting that fillSnapshot brings into range.
std::vector<SettingClamp> settingClamps(const ConfigSettings& settings);

// The document that saves state (deleted cameras left out) and layouts.
ConfigDocument documentFromRecords(const StateSnapshot& state, const std::vector<LayoutRecord>& layouts);
