// The Settings element end to end: a full file read and written back byte for
// byte, through the document and through the shared records; values outside
// the ranges the program handles brought in and reported; the save side's
// conversions from the records.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/config/config_reader.h"
#include "core/config/config_records.h"
#include "core/config/config_writer.h"

namespace {
// Every setting away from its default, every optional camera attribute, a
// folder and a layout, exactly as the writer lays them out.
const std::string kSettingsLine =
    "  <Settings telemetry_url=\"http://127.0.0.1:4318/v1/logs?a=1&amp;b=2\" layout_columns=\"3\" "
    "video_stretch=\"1\" cell_aspect=\"2\" show_captions=\"1\" telemetry_enabled=\"1\" window_x=\"-20\" "
    "window_y=\"40\" window_w=\"1280\" window_h=\"720\" window_maximized=\"1\" window_screen=\"2\" "
    "start_fullscreen=\"1\" snapshots_dir=\"/home/u/Snaps &quot;x&quot;\" recordings_dir=\"/home/u/Rec\" "
    "record_limit_min=\"45\" record_format=\"1\" startup_layout=\"l1\" open_tabs=\"all,layout:l1\" "
    "active_tab=\"layout:l1\" device_order=\"c1,f1,c2\" />\n";

const std::string kFullFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<HalvorineVivuvoz version=\"1.0\">\n" +
    kSettingsLine +
    "  <Camera id=\"c1\" name=\"Gate\" host=\"127.0.0.1\" onvif_port=\"8080\" rtsp_port=\"8554\" username=\"op\" "
    "password=\"p&amp;w&apos;\" connect=\"1\" grid_profile=\"1\" focus_profile=\"0\" invert_pan=\"1\" "
    "invert_tilt=\"0\" ptz_protocol=\"dahua\" az_pan_span=\"0.25\" az_tilt_span=\"0.0001\" az_zoom_min=\"1\" "
    "az_zoom_max=\"20\" web_port=\"81\" folder=\"f1\" />\n"
    "  <Camera id=\"c2\" name=\"Hall\" host=\"cam.local\" onvif_port=\"80\" rtsp_port=\"554\" username=\"admin\" "
    "password=\"\" connect=\"0\" grid_profile=\"-1\" focus_profile=\"-1\" invert_pan=\"0\" invert_tilt=\"1\" "
    "ptz_protocol=\"onvif\" />\n"
    "  <Folder id=\"f1\" name=\"Outside\" />\n"
    "  <Layout id=\"l1\" name=\"Main\" rows=\"2\" cols=\"3\" edit=\"1\">\n"
    "    <Cell x=\"0\" y=\"0\" w=\"2\" h=\"2\" camera=\"c1\" stream=\"1\" />\n"
    "    <Cell x=\"2\" y=\"0\" w=\"1\" h=\"1\" />\n"
    "  </Layout>\n"
    "</HalvorineVivuvoz>\n";

ConfigDocument parsed(const std::string& text) {
    auto doc = parseConfig(text);
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? *doc : ConfigDocument{};
}

std::unique_ptr<StateSnapshot> snapshotOf(const ConfigDocument& doc) {
    auto state = std::make_unique<StateSnapshot>();
    fillSnapshot(doc, "p", *state);
    return state;
}

std::string settingsLine(const std::string& text) {
    size_t at = text.find("  <Settings");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) + 1 - at);
}
}  // namespace

TEST(ConfigSettings, AFullFileIsWrittenBackByteForByte) {
    ConfigDocument doc = parsed(kFullFile);
    EXPECT_EQ(configText(doc), kFullFile);
    // The same file after a trip through the records the GUI holds and saves.
    auto state = snapshotOf(doc);
    EXPECT_EQ(configText(documentFromRecords(*state, layoutRecords(doc))), kFullFile);
    EXPECT_TRUE(settingClamps(doc.settings).empty());
}

// Each attribute is read and counts for equality: leaving one out changes the document.
TEST(ConfigSettings, EveryWrittenAttributeIsReadBack) {
    const ConfigDocument full = parsed(kFullFile);
    int attributes = 0;
    for (size_t at = kSettingsLine.find(' ', 3); at != std::string::npos;) {
        size_t end = kSettingsLine.find("\" ", at + 1);
        if (end == std::string::npos) break;
        std::string without = kFullFile;
        without.erase(kFullFile.find(kSettingsLine) + at, end + 1 - at);
        EXPECT_FALSE(parsed(without) == full) << kSettingsLine.substr(at, end + 1 - at);
        ++attributes;
        at = end + 1;
    }
    EXPECT_EQ(attributes, 21);
}

TEST(ConfigSettings, ValuesOutsideTheirRangesAreBroughtIn) {
    struct Case {
        const char* attribute;            // as in the file
        int32_t StateSnapshot::*field;    // where the program gets it
        int32_t used;                     // what the program uses
        bool reported;                    // whether start-up logs it as clamped
        int64_t low, high;                // the range the log line names
    } cases[] = {
        {"layout_columns=\"13\"", &StateSnapshot::layout_columns, 12, true, 0, 12},
        {"layout_columns=\"-1\"", &StateSnapshot::layout_columns, 0, true, 0, 12},
        {"layout_columns=\"12\"", &StateSnapshot::layout_columns, 12, false, 0, 0},
        // A choice among a few values: an unknown one is the default, not the nearer end.
        {"cell_aspect=\"3\"", &StateSnapshot::cell_aspect, 0, true, 0, 2},
        {"cell_aspect=\"-1\"", &StateSnapshot::cell_aspect, 0, true, 0, 2},
        {"cell_aspect=\"2\"", &StateSnapshot::cell_aspect, 2, false, 0, 0},
        {"record_format=\"3\"", &StateSnapshot::record_format, 0, true, 0, 2},
        {"record_format=\"255\"", &StateSnapshot::record_format, 0, true, 0, 2},
        {"record_format=\"256\"", &StateSnapshot::record_format, 0, false, 0, 0},  // unreadable as a byte
        {"record_limit_min=\"2147483648\"", &StateSnapshot::record_limit_min, INT32_MAX, true, 0, INT32_MAX},
        {"record_limit_min=\"-1\"", &StateSnapshot::record_limit_min, 0, false, 0, 0},  // unreadable: default
        {"window_x=\"-32769\"", &StateSnapshot::window_x, -32768, true, -32768, 32767},
        {"window_y=\"40000\"", &StateSnapshot::window_y, 32767, true, -32768, 32767},
        {"window_w=\"-5\"", &StateSnapshot::window_w, 0, true, 0, 32767},
        {"window_h=\"32768\"", &StateSnapshot::window_h, 32767, true, 0, 32767},
        {"window_screen=\"-2\"", &StateSnapshot::window_screen, -1, true, -1, INT32_MAX},
        {"window_screen=\"x\"", &StateSnapshot::window_screen, -1, false, 0, 0},
        {"telemetry_enabled=\"-7\"", &StateSnapshot::telemetry_enabled, -7, false, 0, 0},
        {"video_stretch=\"2\"", &StateSnapshot::video_stretch, 0, false, 0, 0},
        {"show_captions=\"yes\"", &StateSnapshot::show_captions, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ConfigDocument doc = parsed(std::string("<Settings ") + c.attribute + " />");
        auto state = snapshotOf(doc);
        EXPECT_EQ((*state).*c.field, c.used);
        std::vector<SettingClamp> clamps = settingClamps(doc.settings);
        ASSERT_EQ(clamps.size(), c.reported ? 1u : 0u);
        if (!c.reported) continue;
        std::string name = c.attribute;
        EXPECT_EQ(clamps[0].name, name.substr(0, name.find('=')));
        EXPECT_EQ(clamps[0].used, c.used);
        EXPECT_EQ(clamps[0].low, c.low);
        EXPECT_EQ(clamps[0].high, c.high);
        // What the program used is what the next save writes.
        std::string saved = settingsLine(configText(documentFromRecords(*state, {})));
        EXPECT_EQ((*snapshotOf(parsed(saved))).*c.field, c.used);
        EXPECT_TRUE(settingClamps(parsed(saved).settings).empty()) << saved;
    }
}

// The records may hold what no file gives (the GUI writes them): the file gets
// the nearest value its field holds, and defaults are left out where they are optional.
TEST(ConfigSettings, RecordsOutsideTheFileFieldsAreSavedAsTheNearestValue) {
    struct Case {
        int32_t StateSnapshot::*field;
        int32_t value;
        const char* written;  // in the Settings line, or nullptr when left out
        const char* absent;   // an attribute that is then not written
    } cases[] = {
        {&StateSnapshot::record_limit_min, -5, nullptr, "record_limit_min"},
        {&StateSnapshot::record_limit_min, 0, nullptr, "record_limit_min"},
        {&StateSnapshot::record_limit_min, INT32_MAX, " record_limit_min=\"2147483647\"", nullptr},
        {&StateSnapshot::record_format, 300, " record_format=\"255\"", nullptr},
        {&StateSnapshot::record_format, -1, nullptr, "record_format"},
        {&StateSnapshot::video_stretch, 7, " video_stretch=\"1\"", nullptr},
        {&StateSnapshot::layout_columns, 99, " layout_columns=\"99\"", nullptr},
        {&StateSnapshot::telemetry_enabled, -3, " telemetry_enabled=\"-3\"", nullptr},
    };
    for (const Case& c : cases) {
        auto state = std::make_unique<StateSnapshot>();
        (*state).*c.field = c.value;
        std::string line = settingsLine(configText(documentFromRecords(*state, {})));
        if (c.written) {
            EXPECT_NE(line.find(c.written), std::string::npos) << line;
        }
        if (c.absent) {
            EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
        }
    }
}
