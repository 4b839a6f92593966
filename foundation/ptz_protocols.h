#pragma once
// The PTZ protocols a camera's ptz_protocol value names, in one table: the
// value stored in the configuration's records (files and peers rely on it),
// the word the configuration and devices files write, and the camera settings
// dialog's label. The configuration, the devices import, the camera model
// table, the probe and the dialog all read it; the command worker makes the
// back end of a protocol from its own row (core/control/ptz_backend.cpp).
#include <cstdint>
#include <string_view>

#include "boundary/coded_values.h"

struct PtzProtocolRow {
    int32_t value;      // CameraRecord.ptz_protocol as stored
    const char* word;   // in the configuration and devices files and the camera model table
    const char* label;  // the camera settings dialog's choice
};

// In the dialog's order; the first row is the automatic choice.
inline constexpr PtzProtocolRow PTZ_PROTOCOL_ROWS[] = {
    {PTZ_PROTOCOL_AUTO, "auto", "Auto (ONVIF, Dahua RPC fallback)"},
    {PTZ_PROTOCOL_ONVIF, "onvif", "ONVIF only"},
    {PTZ_PROTOCOL_DAHUA, "dahua", "Dahua RPC (when ONVIF PTZ never moves)"},
};
inline constexpr int PTZ_PROTOCOL_COUNT = static_cast<int>(sizeof PTZ_PROTOCOL_ROWS / sizeof PTZ_PROTOCOL_ROWS[0]);

// The row of a stored value; null for a value no row has.
const PtzProtocolRow* ptzProtocolRow(int32_t value);
// The row whose word is this text (ASCII case ignored when asked); null for none.
const PtzProtocolRow* ptzProtocolNamed(std::string_view word, bool ignoreCase);
// A stored value as a known protocol: PTZ_PROTOCOL_AUTO for one no row has.
uint8_t knownPtzProtocol(int32_t value);
// The row's place in the table (the dialog's choice), 0 for an unknown value.
int ptzProtocolIndex(int32_t value);
