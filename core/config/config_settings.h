#pragma once
// The Settings element's attributes, one row each: the attribute's name in the
// file, its field in the document (whose type is the value's syntax in the
// file) and in the shared record, the range the program handles, the default
// and whether the writer leaves the default out. The reader, the writer, the
// copies to and from the records, the range checks, equality and the defaults
// all walk these rows, so a new setting is a row here and a field in each record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "boundary/coded_values.h"
#include "boundary/state_records.h"
#include "core/config/config_document.h"
#include "foundation/fixed_text.h"

// The document's field. Its type is the value's syntax in the file: text,
// signed or unsigned 32-bit integer, byte, or flag.
using SettingField = std::variant<std::string ConfigSettings::*, int32_t ConfigSettings::*,
                                  uint32_t ConfigSettings::*, uint8_t ConfigSettings::*, bool ConfigSettings::*>;

// A text field of the shared record: its whole buffer, and its text up to the NUL.
// given says both are set; the rows' self-check reads it, since GCC cannot
// compare function pointers in a constant expression when it checks them for UB.
struct RecordText {
    std::span<char> (*buffer)(StateSnapshot&) = nullptr;
    std::string_view (*text)(const StateSnapshot&) = nullptr;
    bool given = false;
};

template <auto Field>
inline constexpr RecordText recordText{[](StateSnapshot& s) { return std::span<char>(s.*Field); },
                                       [](const StateSnapshot& s) { return fixedText(s.*Field); }, true};

// The values the program handles (within 32 bits, as the records hold them).
// A value outside is brought to the nearer end; for a choice among a few
// values, an unknown one becomes the default instead.
struct SettingRange {
    int64_t low, high;
    bool choice = false;
};

enum class Written : uint8_t { Always, UnlessDefault };

struct SettingRow {
    const char* name;                          // the attribute in the file
    SettingField field;                        // in ConfigSettings
    int32_t StateSnapshot::*number = nullptr;  // in StateSnapshot, for a number or flag
    RecordText text;                           // in StateSnapshot, for a text
    SettingRange range;                        // numbers and flags only
    int64_t default_number = 0;
    const char* default_text = "";
    Written written = Written::Always;
};

constexpr bool isTextSetting(const SettingRow& row) {
    return std::holds_alternative<std::string ConfigSettings::*>(row.field);
}

constexpr SettingRow textSetting(const char* name, std::string ConfigSettings::*field, RecordText text,
                                 Written written = Written::Always, const char* fallback = "") {
    return {name, field, nullptr, text, {0, 0}, 0, fallback, written};
}

template <typename T>
constexpr SettingRow numberSetting(const char* name, T ConfigSettings::*field, int32_t StateSnapshot::*number,
                                   int64_t fallback, SettingRange range, Written written = Written::Always) {
    return {name, field, number, {}, range, fallback, "", written};
}

constexpr SettingRow flagSetting(const char* name, bool ConfigSettings::*field, int32_t StateSnapshot::*number) {
    return {name, field, number, {}, {0, 1}, 0, "", Written::Always};
}

// A number that any 32-bit value may take.
inline constexpr SettingRange kAnyInt32{INT32_MIN, INT32_MAX};
// Window placement within the coordinate range of the window system (16 bits).
inline constexpr SettingRange kWindowPosition{-32768, 32767};
inline constexpr SettingRange kWindowSize{0, 32767};

// In the order the writer writes them.
inline constexpr SettingRow kSettingRows[] = {
    textSetting("telemetry_url", &ConfigSettings::telemetry_url, recordText<&StateSnapshot::telemetry_url>,
                Written::Always, DEFAULT_TELEMETRY_URL),
    // 0 automatic, 1..4 fixed columns; above 4 the grid is automatic and an All Cameras page holds the
    // value squared (8 shows 64 cameras at once); 12 squared already holds every camera.
    numberSetting("layout_columns", &ConfigSettings::layout_columns, &StateSnapshot::layout_columns, 0, {0, 12}),
    flagSetting("video_stretch", &ConfigSettings::video_stretch, &StateSnapshot::video_stretch),
    numberSetting("cell_aspect", &ConfigSettings::cell_aspect, &StateSnapshot::cell_aspect, CELL_ASPECT_FILL,
                  {CELL_ASPECT_FILL, CELL_ASPECT_4_3, true}),
    flagSetting("show_captions", &ConfigSettings::show_captions, &StateSnapshot::show_captions),
    numberSetting("telemetry_enabled", &ConfigSettings::telemetry_enabled, &StateSnapshot::telemetry_enabled, 0,
                  kAnyInt32),
    numberSetting("window_x", &ConfigSettings::window_x, &StateSnapshot::window_x, 0, kWindowPosition),
    numberSetting("window_y", &ConfigSettings::window_y, &StateSnapshot::window_y, 0, kWindowPosition),
    numberSetting("window_w", &ConfigSettings::window_w, &StateSnapshot::window_w, 0, kWindowSize),
    numberSetting("window_h", &ConfigSettings::window_h, &StateSnapshot::window_h, 0, kWindowSize),
    flagSetting("window_maximized", &ConfigSettings::window_maximized, &StateSnapshot::window_maximized),
    // -1: no screen stored.
    numberSetting("window_screen", &ConfigSettings::window_screen, &StateSnapshot::window_screen, -1,
                  {-1, INT32_MAX}),
    flagSetting("start_fullscreen", &ConfigSettings::start_fullscreen, &StateSnapshot::start_fullscreen),
    textSetting("snapshots_dir", &ConfigSettings::snapshots_dir, recordText<&StateSnapshot::snapshots_dir>),
    textSetting("recordings_dir", &ConfigSettings::recordings_dir, recordText<&StateSnapshot::recordings_dir>),
    numberSetting("record_limit_min", &ConfigSettings::record_limit_min, &StateSnapshot::record_limit_min, 0,
                  {0, INT32_MAX}, Written::UnlessDefault),
    numberSetting("record_format", &ConfigSettings::record_format, &StateSnapshot::record_format,
                  RECORD_FORMAT_FRAGMENTED_MP4, {RECORD_FORMAT_FRAGMENTED_MP4, RECORD_FORMAT_MATROSKA, true},
                  Written::UnlessDefault),
    textSetting("startup_layout", &ConfigSettings::startup_layout, recordText<&StateSnapshot::startup_layout>,
                Written::UnlessDefault),
    textSetting("open_tabs", &ConfigSettings::open_tabs, recordText<&StateSnapshot::open_tabs>,
                Written::UnlessDefault),
    textSetting("active_tab", &ConfigSettings::active_tab, recordText<&StateSnapshot::active_tab>,
                Written::UnlessDefault),
    textSetting("device_order", &ConfigSettings::device_order, recordText<&StateSnapshot::device_order>,
                Written::UnlessDefault),
};

namespace setting_rows_check {
constexpr bool sameName(const char* a, const char* b) { return std::string_view(a) == b; }

// Each row is whole: its record field matches its kind, its range fits the
// records' 32 bits and holds its default, and no name is used twice.
constexpr bool rowsAreSound() {
    for (const SettingRow& row : kSettingRows) {
        if (isTextSetting(row) ? (!row.text.given || row.number != nullptr) : row.number == nullptr)
            return false;
        if (!isTextSetting(row) && (row.range.low < INT32_MIN || row.range.high > INT32_MAX ||
                                    row.default_number < row.range.low || row.default_number > row.range.high))
            return false;
        int uses = 0;
        for (const SettingRow& other : kSettingRows) uses += sameName(row.name, other.name) ? 1 : 0;
        if (uses != 1) return false;
    }
    return true;
}
static_assert(rowsAreSound(), "a settings row is incomplete, out of its range, or named twice");
}  // namespace setting_rows_check
