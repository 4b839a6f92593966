/*
 * Matches a camera's reported manufacturer and model against CAMERA_MODELS after reducing both to
 * lower-case ASCII letters and digits. The row it finds then fills in the area-zoom calibration
 * and suggests the PTZ protocol wherever the camera's own record leaves them unset. A null match
 * leaves the record alone.
 */
#include "core/connection/camera_models.h"

#include "boundary/coded_values.h"
#include <cmath>
#include <string>

#include "foundation/ptz_protocols.h"

namespace {

// Reported text longer than this is refused outright, not normalised.
constexpr std::size_t MAX_IDENTITY_TEXT = 128;

// ASCII letters and digits only, letters in lower case.
std::string normalise(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch >= 'A' && ch <= 'Z') out += static_cast<char>(ch - 'A' + 'a');
        else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) out += ch;
    }
    return out;
}

}  // namespace

const CameraModelEntry* matchCameraModel(std::string_view manufacturer, std::string_view model) {
    if (manufacturer.size() > MAX_IDENTITY_TEXT || model.size() > MAX_IDENTITY_TEXT) return nullptr;
    const std::string maker = normalise(manufacturer);
    const std::string name = normalise(model);
    if (maker.empty() || name.empty()) return nullptr;
    const CameraModelEntry* best = nullptr;
    std::size_t best_len = 0;
    for (const CameraModelEntry& row : CAMERA_MODELS) {
        if (normalise(row.manufacturer) != maker) continue;
        const std::string row_model = normalise(row.model);
        if (row_model == name) return &row;
        // "IP4M-1083E-V2" becomes "ip4m1083ev2", which starts with the row "ip4m1083e", so that
        // row is kept unless a longer matching prefix or an exact row follows.
        if (row_model.size() > best_len && name.compare(0, row_model.size(), row_model) == 0) {
            best = &row;
            best_len = row_model.size();
        }
    }
    return best;
}

AreaZoomCalibration areaZoomCalibration(const CameraRecord& record, const CameraModelEntry* match) {
    AreaZoomCalibration c;
    // A NaN compares unequal to 0, so it counts as set.
    c.pan_span = record.az_pan_span != 0.0f ? record.az_pan_span : (match ? match->az_pan_span : 0.0f);
    c.tilt_span = record.az_tilt_span != 0.0f ? record.az_tilt_span : (match ? match->az_tilt_span : 0.0f);
    // Uses >= 0 because 0 is a valid minimum. A negative value means unset and falls back to the
    // row, or to -1.
    c.zoom_min = record.az_zoom_min >= 0.0f ? record.az_zoom_min : (match ? match->az_zoom_min : -1.0f);
    c.zoom_max = record.az_zoom_max != 0.0f ? record.az_zoom_max : (match ? match->az_zoom_max : 0.0f);
    return c;
}

uint8_t ptzProtocolFor(int32_t configured, const CameraModelEntry* match, bool* suggested) {
    if (suggested) *suggested = false;
    // A configured choice other than automatic wins without looking at the row.
    if (knownPtzProtocol(configured) != PTZ_PROTOCOL_AUTO) return static_cast<uint8_t>(configured);
    if (!match || match->ptz_backend[0] == '\0') return PTZ_PROTOCOL_AUTO;
    if (suggested) *suggested = true;
    const PtzProtocolRow* row = ptzProtocolNamed(match->ptz_backend, false);
    // A back-end name that is unknown or resolves to automatic falls back to ONVIF, with suggested
    // still true.
    return row && row->value != PTZ_PROTOCOL_AUTO ? static_cast<uint8_t>(row->value) : uint8_t{PTZ_PROTOCOL_ONVIF};
}
