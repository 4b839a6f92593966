#pragma once
// The configuration file in memory: what the reader produces and the writer
// consumes. Strings are the file's values, entity-decoded, at full length; they
// are cut to the shared records' buffer sizes only when copied into them.

#include <cstdint>
#include <string>
#include <vector>

// The log exporter endpoint a new configuration starts with: a collector on
// this machine (the exporter stays off until the user turns it on).
inline constexpr const char* DEFAULT_TELEMETRY_URL = "http://127.0.0.1:4318/v1/logs";

inline constexpr const char* CONFIG_FILE_NAME = "halvorine-vivuvoz.xml";

struct ConfigCamera {
    std::string id, name, host;
    std::string username = "admin";
    std::string password, folder;
    uint16_t onvif_port = 80;
    uint16_t rtsp_port = 554;
    uint16_t web_port = 0;
    bool connect = false;
    bool invert_pan = false;
    bool invert_tilt = false;
    int32_t grid_profile = -1;
    int32_t focus_profile = -1;
    float az_pan_span = 0;
    float az_tilt_span = 0;
    float az_zoom_min = -1;
    float az_zoom_max = 0;
    uint8_t ptz_protocol = 0;  // 0 auto, 1 ONVIF, 2 Dahua RPC2
};

struct ConfigCell {
    std::string camera;  // empty = an empty placeholder region
    uint32_t x = 0, y = 0, w = 1, h = 1;
    int32_t stream = -1;
};

struct ConfigLayout {
    std::string id, name;
    uint32_t rows = 0, cols = 0;
    bool edit = false;
    std::vector<ConfigCell> cells;
};

struct ConfigFolder {
    std::string id, name;
};

// The Settings element. Each field is a row of kSettingRows (config_settings.h),
// which holds its name in the file, its range and its default.
struct ConfigSettings {
    ConfigSettings();  // every field at its row's default
    std::string telemetry_url, snapshots_dir, recordings_dir, startup_layout, open_tabs, active_tab, device_order;
    int32_t layout_columns, cell_aspect;
    int32_t window_x, window_y, window_w, window_h, window_screen;
    int32_t telemetry_enabled;
    uint32_t record_limit_min;
    uint8_t record_format;
    bool video_stretch, show_captions, window_maximized, start_fullscreen;
};

// A default-constructed document is the built-in default: no cameras, layouts
// or folders, the default telemetry endpoint, window_screen -1, all else 0 or empty.
struct ConfigDocument {
    std::vector<ConfigCamera> cameras;
    std::vector<ConfigLayout> layouts;
    std::vector<ConfigFolder> folders;
    ConfigSettings settings;
};

bool operator==(const ConfigCamera& a, const ConfigCamera& b);
bool operator==(const ConfigCell& a, const ConfigCell& b);
bool operator==(const ConfigLayout& a, const ConfigLayout& b);
bool operator==(const ConfigFolder& a, const ConfigFolder& b);
bool operator==(const ConfigSettings& a, const ConfigSettings& b);
bool operator==(const ConfigDocument& a, const ConfigDocument& b);
