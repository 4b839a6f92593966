/*
 * Defines equality for the configuration document types and the default constructor of
 * ConfigSettings. Cameras, cells, layouts and folders compare field by field, with floats compared
 * by their bits. The settings walk kSettingRows and visit each row's member pointer, so
 * construction, comparison and defaults all follow the same table.
 */
#include "core/config/config_document.h"

#include <cstring>
#include <variant>

#include "core/config/config_settings.h"

namespace {
// Float fields compare by their bits, so a NaN read back equals the NaN written.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// String rows take default_text; the template overload below serves every other field type.
void setDefault(std::string& value, const SettingRow& row) { value = row.default_text; }

template <typename T>
void setDefault(T& value, const SettingRow& row) {
    // The numeric default is converted to the field's type, e.g. a default_number of 0 gives false
    // for a bool field and 0 for an integer one.
    value = static_cast<T>(row.default_number);
}
}  // namespace

bool operator==(const ConfigCamera& a, const ConfigCamera& b) {
    // Because the floats compare by their bits, +0 and -0 count as different, and a NaN equals a
    // NaN only when the bits match.
    return a.id == b.id && a.name == b.name && a.host == b.host && a.username == b.username &&
           a.password == b.password && a.folder == b.folder && a.onvif_port == b.onvif_port &&
           a.rtsp_port == b.rtsp_port && a.web_port == b.web_port && a.connect == b.connect &&
           a.invert_pan == b.invert_pan && a.invert_tilt == b.invert_tilt && a.grid_profile == b.grid_profile &&
           a.focus_profile == b.focus_profile && sameFloat(a.az_pan_span, b.az_pan_span) &&
           sameFloat(a.az_tilt_span, b.az_tilt_span) && sameFloat(a.az_zoom_min, b.az_zoom_min) &&
           sameFloat(a.az_zoom_max, b.az_zoom_max) && a.ptz_protocol == b.ptz_protocol;
}

bool operator==(const ConfigCell& a, const ConfigCell& b) {
    return a.camera == b.camera && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.stream == b.stream;
}

bool operator==(const ConfigLayout& a, const ConfigLayout& b) {
    // Vector equality is element-wise in order, so the same cells listed in another order count as
    // a different layout.
    return a.id == b.id && a.name == b.name && a.rows == b.rows && a.cols == b.cols && a.edit == b.edit &&
           a.cells == b.cells;
}

bool operator==(const ConfigFolder& a, const ConfigFolder& b) { return a.id == b.id && a.name == b.name; }

ConfigSettings::ConfigSettings() {
    // std::visit dispatches on the member-pointer type the row holds, which picks the string
    // overload or the numeric template.
    for (const SettingRow& row : kSettingRows)
        std::visit([&](auto field) { setDefault(this->*field, row); }, row.field);
}

bool operator==(const ConfigSettings& a, const ConfigSettings& b) {
    for (const SettingRow& row : kSettingRows)
        if (!std::visit([&](auto field) { return a.*field == b.*field; }, row.field)) return false;
    return true;
}

bool operator==(const ConfigDocument& a, const ConfigDocument& b) {
    return a.cameras == b.cameras && a.layouts == b.layouts && a.folders == b.folders && a.settings == b.settings;
}
