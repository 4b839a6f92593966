/*
 * Checks that configText writes a ConfigDocument as XML in a fixed attribute order, that
 * parseConfig reads it back, and that the two round-trip exactly. writeConfigurationFile turns the
 * GUI's StateSnapshot and layout records into that file, and the tests check the file's
 * permissions, whole-file replacement, saving through a symlink and failures reported by name. The
 * built-in default text and assignMissingIds are checked with the same reader. assignMissingIds
 * fills empty ids with random version-4 GUIDs and saves only when it filled one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config/config_ids.h"
#include "core/config/config_reader.h"
#include "core/config/config_save.h"
#include "core/config/config_writer.h"
#include "core/config/default_config.h"
#include "foundation/fixed_text.h"
#include "tests/support/child_process.h"

namespace {
// Fails the running test when the text does not parse, but still returns an empty document, so the
// caller goes on and reports later mismatches instead of dereferencing a failed result.
ConfigDocument parsed(const std::string& text) {
    auto doc = parseConfig(text);
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? *doc : ConfigDocument{};
}

// The line of the file that starts with prefix (after indentation).
std::string lineStarting(const std::string& text, const std::string& prefix) {
    // Matches anywhere in the text, not only at a line start, so the prefix must be unique enough.
    // If no line feed follows, find gives npos and the length npos - at makes substr take the rest
    // of the text.
    size_t at = text.find(prefix);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) - at);
}

// Sets every optional value the writer knows: text that needs each XML escape, a multi-byte UTF-8
// name, a layout with an empty cell, and camera c2 whose area-zoom floats are NaN and infinities.
ConfigDocument richDocument() {
    ConfigDocument doc;
    doc.settings.telemetry_url = "http://127.0.0.1:9/v1/logs?a=1&b=2";
    doc.settings.record_limit_min = 30;
    doc.settings.record_format = 2;
    doc.settings.window_screen = 1;
    doc.settings.open_tabs = "all,cam:x";
    doc.settings.device_order = "c1,c2";
    ConfigCamera a;
    a.id = "c1";
    a.name = "Gate \"north\" & <yard>";
    a.host = "10.0.0.7";
    a.password = "p'w";
    // 0.17f has no exact binary form; the writer is expected to print it as 0.17, and reading that
    // must give the same float back.
    a.az_pan_span = 0.17f;
    a.az_tilt_span = 0.0001f;
    a.az_zoom_min = 1;
    a.az_zoom_max = 32;
    a.web_port = 8080;
    a.folder = "f1";
    // Protocol 2 is written by name, not as a number, as the expected line in
    // OptionalValuesAndEscapes shows.
    a.ptz_protocol = 2;
    a.connect = true;
    ConfigCamera b;
    b.id = "c2";
    b.name = "Hall \xC3\xA9";
    b.host = "cam.local";
    // Non-finite values are spelled nan, inf and -inf in the file.
    b.az_pan_span = NAN;
    b.az_tilt_span = INFINITY;
    b.az_zoom_min = NAN;
    b.az_zoom_max = -INFINITY;
    doc.cameras = {a, b};
    doc.folders = {{"f1", "Outside"}};
    ConfigLayout l;
    l.id = "l1";
    l.name = "Main";
    l.rows = 2;
    l.cols = 3;
    l.edit = true;
    // Each cell is {camera, x, y, w, h, stream}. The second cell has no camera and stream -1, so
    // it is written with its position alone.
    l.cells = {{"c1", 0, 0, 2, 2, 1}, {"", 2, 0, 1, 1, -1}};
    doc.layouts = {l};
    return doc;
}
}  // namespace

// A camera with only id, name and host still gets every always-written attribute at its default
// value. The PTZ protocol is spelled auto, and the optional area-zoom, web port and folder
// attributes are left out.
TEST(ConfigWriter, DefaultCameraHasTwelveFixedAttributes) {
    ConfigDocument doc;
    ConfigCamera cam;
    cam.id = "abc";
    cam.name = "N";
    cam.host = "h";
    doc.cameras.push_back(cam);
    std::string text = configText(doc);
    EXPECT_EQ(lineStarting(text, "<Camera"),
              "<Camera id=\"abc\" name=\"N\" host=\"h\" onvif_port=\"80\" rtsp_port=\"554\" username=\"admin\" "
              "password=\"\" connect=\"0\" grid_profile=\"-1\" focus_profile=\"-1\" invert_pan=\"0\" "
              "invert_tilt=\"0\" ptz_protocol=\"auto\" />");
    // A default Settings line holds fifteen attributes. window_screen defaults to -1 while the
    // other numbers default to 0, and optional ones such as record_limit_min are absent.
    EXPECT_EQ(lineStarting(text, "<Settings"),
              std::string("<Settings telemetry_url=\"") + DEFAULT_TELEMETRY_URL +
                  "\" layout_columns=\"0\" video_stretch=\"0\" cell_aspect=\"0\" show_captions=\"0\" "
                  "telemetry_enabled=\"0\" window_x=\"0\" window_y=\"0\" window_w=\"0\" window_h=\"0\" "
                  "window_maximized=\"0\" window_screen=\"-1\" start_fullscreen=\"0\" snapshots_dir=\"\" "
                  "recordings_dir=\"\" />");
    // Settings comes first inside the root element, before any camera.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvorineVivuvoz version=\"1.0\">\n  <Settings";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // 21 is the closing root tag's 19 bytes plus the line feed on each side.
    EXPECT_EQ(text.substr(text.size() - 21), "\n</HalvorineVivuvoz>\n");
}

TEST(ConfigWriter, OptionalValuesAndEscapes) {
    std::string text = configText(richDocument());
    std::string first = lineStarting(text, "<Camera id=\"c1\"");
    // Quotes, ampersands and angle brackets in a name come out as entity references.
    EXPECT_NE(first.find(" name=\"Gate &quot;north&quot; &amp; &lt;yard&gt;\""), std::string::npos) << first;
    // The apostrophe is escaped as well, even inside a double-quoted value.
    EXPECT_NE(first.find(" password=\"p&apos;w\""), std::string::npos);
    // Optional camera attributes follow the fixed ones in this order and end with folder. 0.17 is
    // written in its shortest form.
    EXPECT_NE(first.find(" ptz_protocol=\"dahua\" az_pan_span=\"0.17\" az_tilt_span=\"0.0001\" az_zoom_min=\"1\" "
                         "az_zoom_max=\"32\" web_port=\"8080\" folder=\"f1\" />"),
              std::string::npos)
        << first;
    std::string second = lineStarting(text, "<Camera id=\"c2\"");
    EXPECT_NE(second.find(" az_pan_span=\"nan\" az_tilt_span=\"inf\" az_zoom_min=\"nan\" az_zoom_max=\"-inf\" />"),
              std::string::npos)
        << second;
    // A layout is an open and a close tag around indented Cell lines; the empty cell's camera and
    // stream attributes are dropped.
    EXPECT_NE(text.find("  <Layout id=\"l1\" name=\"Main\" rows=\"2\" cols=\"3\" edit=\"1\">\n"
                        "    <Cell x=\"0\" y=\"0\" w=\"2\" h=\"2\" camera=\"c1\" stream=\"1\" />\n"
                        "    <Cell x=\"2\" y=\"0\" w=\"1\" h=\"1\" />\n"
                        "  </Layout>\n"),
              std::string::npos)
        << text;
    // Optional settings follow recordings_dir, and only those that are set are written.
    EXPECT_NE(lineStarting(text, "<Settings").find(" record_limit_min=\"30\" record_format=\"2\" open_tabs=\"all,cam:x\" "
                                                   "device_order=\"c1,c2\" />"),
              std::string::npos);
    EXPECT_NE(text.find("  <Folder id=\"f1\" name=\"Outside\" />\n"), std::string::npos);
}

// Unset and zero are different for az_zoom_min: the default camera omits the attribute, while an
// explicit 0 is written.
TEST(ConfigWriter, ZoomMinWrittenOnlyWhenSet) {
    ConfigCamera cam;
    std::string unset, zero;
    appendCameraAttributes(unset, cam);
    cam.az_zoom_min = 0;
    appendCameraAttributes(zero, cam);
    EXPECT_EQ(unset.find("az_zoom_min"), std::string::npos);
    EXPECT_NE(zero.find(" az_zoom_min=\"0\""), std::string::npos);
}

// Reading the written text must give an equal document, and writing that document again must give
// identical bytes.
TEST(ConfigWriter, RoundTripIsExact) {
    ConfigDocument doc = richDocument();
    std::string text = configText(doc);
    ConfigDocument back = parsed(text);
    EXPECT_EQ(back, doc);
    EXPECT_EQ(configText(back), text);
}

// 99999 is out of the port range, so the reader falls back to 80. Writing makes that 80 explicit,
// and reading the result gives the same document.
TEST(ConfigWriter, ReadValuesFallenBackOnBecomeExplicit) {
    ConfigDocument doc = parsed("<Camera id=\"x\" host=\"h\" onvif_port=\"99999\" name=\"\"/>");
    std::string text = configText(doc);
    EXPECT_NE(text.find(" onvif_port=\"80\""), std::string::npos);
    EXPECT_EQ(parsed(text), doc);
}

// Of three camera records, the middle one is marked deleted, so the file keeps the other two in
// order. The unknown protocol number 7 comes back as 0, and only the low byte of the layout's edit
// flag is kept, so 0x100 reads as false.
TEST(ConfigSave, RecordsAreSavedSafely) {
    TempDir dir;
    std::string folder = dir.path() + "/sub/HalvorineVivuvoz";
    std::string path = folder + "/halvorine-vivuvoz.xml";
    auto state = std::make_unique<StateSnapshot>();
    state->camera_count = 3;
    const char* names[] = {"One", "Gone", "Three"};
    for (int i = 0; i < 3; ++i) {
        copyToFixed(state->cameras[i].id, "id" + std::to_string(i));
        copyToFixed(state->cameras[i].name, names[i]);
        state->cameras[i].az_zoom_min = -1;
        state->cameras[i].ptz_protocol = 7;
    }
    state->cameras[1].deleted = 1;
    state->window_screen = -1;
    copyToFixed(state->telemetry_url, DEFAULT_TELEMETRY_URL);
    std::vector<LayoutRecord> layouts(1);
    copyToFixed(layouts[0].id, "L");
    layouts[0].rows = 1;
    layouts[0].cols = 2;
    layouts[0].edit = 0x100;  // only the low byte counts
    layouts[0].cell_count = 1;
    layouts[0].cells[0] = LayoutCell{1, 0, 1, 1, "id2", 1, -1};

    ASSERT_TRUE(writeConfigurationFile(path, *state, layouts).ok());
    ConfigDocument doc = parsed(readWholeFile(path));
    ASSERT_EQ(doc.cameras.size(), 2u);
    EXPECT_EQ(doc.cameras[0].name, "One");
    EXPECT_EQ(doc.cameras[1].name, "Three");
    EXPECT_EQ(doc.cameras[1].ptz_protocol, 0);
    ASSERT_EQ(doc.layouts.size(), 1u);
    EXPECT_FALSE(doc.layouts[0].edit);
    EXPECT_EQ(doc.layouts[0].cells[0].camera, "id2");

    // The file holds camera passwords: it must be read/write for the owner only, and the folder
    // created for it owner-only as well.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second save replaces the file whole and leaves no temporary file behind.
    state->camera_count = 1;
    ASSERT_TRUE(writeConfigurationFile(path, *state, {}).ok());
    EXPECT_EQ(parsed(readWholeFile(path)).cameras.size(), 1u);
    // Skips . and .. in the count; a single entry means the configuration file alone, with no
    // temporary file left behind.
    int entries = 0;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 1);
}

// A path below a regular file cannot be created; the error comes back named NotDir. An empty path
// fails too.
TEST(ConfigSave, FailureIsReportedByName) {
    TempDir dir;
    std::string blocker = dir.path() + "/file";
    ASSERT_TRUE(writeWholeFile(blocker, "x"));
    auto state = std::make_unique<StateSnapshot>();
    Status saved = writeConfigurationFile(blocker + "/halvorine-vivuvoz.xml", *state, {});
    ASSERT_FALSE(saved.ok());
    EXPECT_STREQ(coreErrorName(saved.error()), "NotDir");
    EXPECT_FALSE(writeConfigurationFile("", *state, {}).ok());
}

// The built-in text parses to a single sample camera with an empty id and connect on, default
// settings, and no layouts or folders. Its comment text must stay in the file.
TEST(DefaultConfig, HoldsOneSampleCameraAndTheDefaults) {
    ConfigDocument doc = parsed(std::string(defaultConfigText()));
    ASSERT_EQ(doc.cameras.size(), 1u);
    const ConfigCamera& cam = doc.cameras[0];
    EXPECT_EQ(cam.id, "");
    EXPECT_EQ(cam.name, "Camera 1");
    EXPECT_EQ(cam.host, "192.168.0.115");
    EXPECT_TRUE(cam.connect);
    EXPECT_TRUE(doc.layouts.empty());
    EXPECT_TRUE(doc.folders.empty());
    EXPECT_EQ(doc.settings, ConfigSettings{});
    EXPECT_NE(defaultConfigText().find("Halvorine Vivuvoz camera list"), std::string::npos);
    EXPECT_NE(defaultConfigText().find("must stay private to this machine"), std::string::npos);
}

// Only elements without an id get one: layout keep stays as it is. The regex pins the GUID's
// version nibble to 4 and its variant to 8 through b.
TEST(ConfigIds, GivenOnlyWhereMissingAndSavedOnce) {
    TempDir dir;
    std::string path = dir.path() + "/halvorine-vivuvoz.xml";
    ConfigDocument doc = parsed(std::string(defaultConfigText()) +
                                "<Folder name=\"F\"/><Layout id=\"keep\" rows=\"1\" cols=\"1\"/><Layout rows=\"1\" cols=\"1\"/>");
    ASSERT_TRUE(assignMissingIds(path, doc).ok());
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(doc.cameras[0].id, guid)) << doc.cameras[0].id;
    EXPECT_TRUE(std::regex_match(doc.folders[0].id, guid));
    EXPECT_EQ(doc.layouts[0].id, "keep");
    EXPECT_TRUE(std::regex_match(doc.layouts[1].id, guid));
    EXPECT_NE(doc.cameras[0].id, doc.layouts[1].id);
    std::string saved = readWholeFile(path);
    // The file is rewritten from the document, so the default text's comments are gone.
    EXPECT_EQ(saved.find("<!--"), std::string::npos);
    EXPECT_EQ(parsed(saved), doc);

    // Nothing missing: nothing written.
    ASSERT_TRUE(writeWholeFile(path, "untouched"));
    ASSERT_TRUE(assignMissingIds(path, doc).ok());
    EXPECT_EQ(readWholeFile(path), "untouched");
}

// Saving through a symlink writes the file it points to and keeps the link itself, instead of
// putting a regular file in its place.
TEST(ConfigSave, ALinkedFileIsReplacedAndTheLinkKept) {
    TempDir dir;
    std::string real = dir.path() + "/real.xml";
    std::string link = dir.path() + "/halvorine-vivuvoz.xml";
    ASSERT_TRUE(writeWholeFile(real, "old"));
    ASSERT_EQ(symlink("real.xml", link.c_str()), 0);
    auto state = std::make_unique<StateSnapshot>();
    state->window_screen = 4;
    ASSERT_TRUE(writeConfigurationFile(link, *state, {}).ok());
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(parsed(readWholeFile(real)).settings.window_screen, 4);
}
