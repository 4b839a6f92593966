/*
 * Tests loading and converting the configuration file. A damaged file is loaded as far as it
 * reads, and a copy of it is left under the .bad name. A file of exactly CONFIG_READ_LIMIT bytes
 * is read in full. fillSnapshot cuts long strings, clamps numbers and fills defaults, while
 * configCuts and settingClamps report what it changed by field name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/config/config_load.h"
#include "core/config/config_reader.h"
#include "core/config/config_records.h"
#include "core/config/config_save.h"
#include "platform/file_io.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_bridge.h"

namespace {
// A parse failure fails the current test but still returns an empty document, so the caller's
// checks go on and report too.
ConfigDocument parsed(const std::string& text) {
    auto doc = parseConfig(text);
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? *doc : ConfigDocument{};
}
}  // namespace

TEST(ConfigLoad, DamagedFileReplacesAnOlderCopyAndSurvivesTheNextSave) {
    RecordingBridge::instance().reset();
    TempDir dir;
    const std::string path = dir.path() + "/halvorine-vivuvoz.xml";
    // The second Camera is cut off inside an attribute value, so only the one with id "kept" can
    // survive the read.
    const std::string original = "<HalvorineVivuvoz><Camera id=\"kept\"/><Camera host=\"lost";
    ASSERT_TRUE(writeWholeFile(path + ".bad", "an older copy"));
    ASSERT_TRUE(writeWholeFile(path, original));

    LoadedConfig loaded = loadConfiguration(path);
    EXPECT_TRUE(loaded.savable);
    ASSERT_EQ(loaded.document.cameras.size(), 1u);
    // Loading leaves the damaged file itself byte for byte as it was.
    EXPECT_EQ(readWholeFile(path), original);
    // The older .bad copy is replaced by the damaged text.
    EXPECT_EQ(readWholeFile(path + ".bad"), original);
    EXPECT_TRUE(RecordingBridge::instance().hasLog("[core] config file is not well-formed XML"));

    auto state = std::make_unique<StateSnapshot>();
    fillSnapshot(loaded.document, path, *state);
    // Saving the loaded state rewrites the main file into something that parses, while the .bad
    // copy keeps the damaged original.
    ASSERT_TRUE(writeConfigurationFile(path, *state, {}).ok());
    EXPECT_EQ(parsed(readWholeFile(path)).cameras.size(), 1u);
    EXPECT_EQ(readWholeFile(path + ".bad"), original);
}

TEST(ConfigLoad, FileAtTheLimitIsRead) {
    RecordingBridge::instance().reset();
    TempDir dir;
    const std::string path = dir.path() + "/halvorine-vivuvoz.xml";
    std::string text = "<Camera id=\"a\" host=\"h\"/>";
    // The element is padded with spaces so the file is exactly CONFIG_READ_LIMIT bytes long.
    text += std::string(CONFIG_READ_LIMIT - text.size(), ' ');
    ASSERT_TRUE(writeWholeFile(path, text));
    LoadedConfig loaded = loadConfiguration(path);
    ASSERT_EQ(loaded.document.cameras.size(), 1u);
    EXPECT_EQ(readWholeFile(path), text);  // every id was there: not rewritten
    EXPECT_FALSE(RecordingBridge::instance().hasLog("config load failed"));
}

TEST(ConfigRecords, SnapshotCutsAndDefaults) {
    ConfigDocument doc;
    ConfigCamera cam;
    cam.id = "id";
    cam.host = "camera.example";
    cam.username = std::string(200, 'u');
    // 126 letters plus a two-byte UTF-8 letter make 128 bytes. The field holds 127, per the cut
    // report below, so the whole letter is dropped rather than split, leaving 126 bytes.
    cam.password = std::string(126, 'p') + "\xC3\xA9";  // the letter would straddle the cut
    cam.ptz_protocol = 2;
    cam.web_port = 65535;
    doc.cameras.push_back(cam);
    // This is above INT32_MAX, so the snapshot clamps it and settingClamps reports it.
    doc.settings.record_limit_min = 4000000000u;
    doc.settings.open_tabs = std::string(3000, 't');
    auto state = std::make_unique<StateSnapshot>();
    fillSnapshot(doc, "/some/path.xml", *state);
    const CameraRecord& r = state->cameras[0];
    // The camera has no name, so it takes the host.
    EXPECT_STREQ(r.name, "camera.example");
    EXPECT_EQ(std::string(r.username), std::string(63, 'u'));
    EXPECT_EQ(std::string(r.password), std::string(126, 'p'));
    EXPECT_EQ(r.ptz_protocol, 2);
    EXPECT_EQ(r.web_port, 65535);
    // Calibration left unset reads back as -1.
    EXPECT_EQ(r.az_zoom_min, -1.0f);
    EXPECT_EQ(state->record_limit_min, INT32_MAX);
    EXPECT_EQ(std::string(state->open_tabs).size(), 2559u);
    EXPECT_STREQ(state->telemetry_url, DEFAULT_TELEMETRY_URL);
    EXPECT_EQ(state->window_screen, -1);
    EXPECT_STREQ(state->config_path, "/some/path.xml");
    // What was cut is named by field, never by value; a name taken from the host is no loss.
    std::vector<std::string> cut;
    // Each cut is written as "field length/room". The missing name is not listed, since taking the
    // host loses nothing.
    for (const ConfigCut& c : configCuts(doc)) cut.push_back(c.field + " " + std::to_string(c.length) + "/" + std::to_string(c.room));
    EXPECT_EQ(cut, (std::vector<std::string>{"open_tabs 3000/2559", "username of camera 0 200/63",
                                             "password of camera 0 128/127"}));
    auto clamps = settingClamps(doc.settings);
    ASSERT_EQ(clamps.size(), 1u);
    EXPECT_STREQ(clamps[0].name, "record_limit_min");
    EXPECT_EQ(clamps[0].used, INT32_MAX);
}

TEST(ConfigRecords, SavedRecordsReadBackToTheSameRecords) {
    ConfigDocument doc = parsed(
        "<Settings layout_columns=\"3\" window_w=\"800\" open_tabs=\"none\" />"
        "<Camera id=\"a\" name=\"A\" host=\"h1\" az_pan_span=\"0.25\" az_zoom_min=\"nan\" folder=\"f\"/>"
        "<Camera id=\"b\" host=\"h2\" ptz_protocol=\"onvif\" web_port=\"81\"/>"
        "<Folder id=\"f\" name=\"Yard\"/>"
        "<Layout id=\"L\" name=\"Two\" rows=\"1\" cols=\"2\" edit=\"1\"><Cell camera=\"b\" stream=\"0\"/></Layout>");
    auto state = std::make_unique<StateSnapshot>();
    fillSnapshot(doc, "p", *state);
    // The layout cell names camera "b", the second camera, so its record points at index 1.
    std::vector<LayoutRecord> layouts = layoutRecords(doc);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].cells[0].camera_index, 1);

    // The document rebuilt from the snapshot and layout records must equal the one parsed.
    ConfigDocument back = documentFromRecords(*state, layouts);
    doc.cameras[1].name = "h2";  // an empty name was filled with the host
    EXPECT_EQ(back, doc);
}
