/*
 * Tests the configuration value parsers and the XML reader. It covers the integer, boolean and
 * float text rules and how each field falls back to its default on bad text. It also checks the
 * caps on how many cameras, folders and layouts are kept, and which layouts and cells are dropped.
 * Last comes the table that maps PTZ protocol words to stored values. The helpers fail the test on
 * a parse error but return an empty document, so later checks still run.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "core/config/config_reader.h"
#include "core/config/config_values.h"
#include "platform/float_text.h"

namespace {
ConfigDocument parse(const std::string& text) {
    auto doc = parseConfig(text);
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? *doc : ConfigDocument{};
}

// Wraps the attributes in one Camera element inside the root. It returns an empty camera if none
// was read, so the caller's checks still run.
ConfigCamera camera(const std::string& attributes) {
    ConfigDocument doc = parse("<HalvorineVivuvoz><Camera " + attributes + " /></HalvorineVivuvoz>");
    EXPECT_EQ(doc.cameras.size(), 1u);
    return doc.cameras.empty() ? ConfigCamera{} : doc.cameras[0];
}
}  // namespace

TEST(ConfigValues, Integers) {
    // Each case gives the result for each width, with nullopt meaning rejected. Underscores are
    // allowed only between digits, one leading sign is allowed, and "-0" is zero even unsigned.
    // Text that does not fit the width is rejected, not wrapped. 70000 fits 32 bits but not 16,
    // 2147483648 fits only unsigned 32, and -2147483648 only signed. Leading spaces, hex prefixes
    // and empty text are rejected.
    struct Case {
        const char* text;
        std::optional<int32_t> i32;
        std::optional<uint32_t> u32;
        std::optional<uint16_t> u16;
    } cases[] = {
        {"0", 0, 0u, uint16_t{0}},
        {"+12", 12, 12u, uint16_t{12}},
        {"-1", -1, std::nullopt, std::nullopt},
        {"-0", 0, 0u, uint16_t{0}},
        {"1_000", 1000, 1000u, uint16_t{1000}},
        {"_1", std::nullopt, std::nullopt, std::nullopt},
        {"1_", std::nullopt, std::nullopt, std::nullopt},
        {"+_1", std::nullopt, std::nullopt, std::nullopt},
        {"70000", 70000, 70000u, std::nullopt},
        {"2147483648", std::nullopt, 2147483648u, std::nullopt},
        {"-2147483648", INT32_MIN, std::nullopt, std::nullopt},
        {"4294967296", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseConfigI32(c.text), c.i32) << c.text;
        EXPECT_EQ(parseConfigU32(c.text), c.u32) << c.text;
        EXPECT_EQ(parseConfigU16(c.text), c.u16) << c.text;
    }
}

TEST(ConfigValues, BooleansAndFloats) {
    // Boolean words are read in any case. A number other than the listed words, such as "2", is
    // rejected.
    EXPECT_EQ(parseConfigBool("YES"), true);
    EXPECT_EQ(parseConfigBool("Off"), false);
    EXPECT_EQ(parseConfigBool("2"), std::nullopt);
    EXPECT_EQ(parseConfigFloat("0.17"), 0.17f);
    EXPECT_EQ(parseConfigFloat("-2.5e1"), -25.0f);
    // Hex floats are read: 0x1p3 is 1 times 2 to the 3rd, which is 8.
    EXPECT_EQ(parseConfigFloat("0x1p3"), 8.0f);
    EXPECT_EQ(parseConfigFloat("-inf"), -INFINITY);
    EXPECT_EQ(parseConfigFloat("Infinity"), INFINITY);
    EXPECT_TRUE(std::isnan(*parseConfigFloat("nan")));
    EXPECT_EQ(parseConfigFloat(""), std::nullopt);
    EXPECT_EQ(parseConfigFloat("1.5x"), std::nullopt);
    EXPECT_EQ(parseConfigFloat("--1"), std::nullopt);
    // formatFloatPlain never writes an exponent, even for 1e-10f or 123456789.0f. What it writes
    // reads back as the same float.
    for (float v : {0.17f, 32.0f, 0.0001f, 1e-10f, 123456789.0f, -3.25f}) {
        std::string s = formatFloatPlain(v);
        EXPECT_EQ(s.find('e'), std::string::npos) << s;
        EXPECT_EQ(parseConfigFloat(s), v) << s;
    }
    EXPECT_EQ(formatFloatPlain(32.0f), "32");
    EXPECT_EQ(formatFloatPlain(0.0001f), "0.0001");
    EXPECT_EQ(formatFloatPlain(NAN), "nan");
    EXPECT_EQ(formatFloatPlain(-INFINITY), "-inf");
}

TEST(ConfigReader, NoSettingsElementKeepsBuiltInDefaults) {
    // A root with no Settings element equals a default-constructed document.
    ConfigDocument doc = parse("<HalvorineVivuvoz version=\"1.0\"></HalvorineVivuvoz>");
    EXPECT_EQ(doc, ConfigDocument{});
    EXPECT_EQ(doc.settings.telemetry_url, DEFAULT_TELEMETRY_URL);
    EXPECT_EQ(doc.settings.window_screen, -1);
}

TEST(ConfigReader, SettingsFallbacks) {
    ConfigDocument doc = parse(
        "<Settings telemetry_enabled=\"true\" layout_columns=\"9\" window_screen=\"x\" record_format=\"300\" "
        "record_limit_min=\"4000000000\" video_stretch=\"ON\" open_tabs=\"all,cam:1\" />"
        "<Settings layout_columns=\"2\" />");
    // Given the text "true", telemetry_enabled is expected to stay 0.
    EXPECT_EQ(doc.settings.telemetry_enabled, 0);
    // Only the first Settings element counts. Its 9 stands, and the later 2 is ignored.
    EXPECT_EQ(doc.settings.layout_columns, 9);
    // Unreadable text falls back to the default of -1.
    EXPECT_EQ(doc.settings.window_screen, -1);
    EXPECT_EQ(doc.settings.record_format, 0);
    // The reader keeps the full unsigned value. Clamping to INT32_MAX happens only later, in
    // fillSnapshot.
    EXPECT_EQ(doc.settings.record_limit_min, 4000000000u);
    EXPECT_TRUE(doc.settings.video_stretch);
    EXPECT_EQ(doc.settings.open_tabs, "all,cam:1");
}

TEST(ConfigReader, CameraDefaultsAndFallbacks) {
    // With only a host given, every other field takes its built-in default.
    ConfigCamera d = camera("host=\"10.0.0.5\"");
    EXPECT_EQ(d.username, "admin");
    EXPECT_EQ(d.onvif_port, 80);
    EXPECT_EQ(d.rtsp_port, 554);
    EXPECT_EQ(d.grid_profile, -1);
    EXPECT_EQ(d.az_zoom_min, -1.0f);

    ConfigCamera c = camera(
        "onvif_port=\"70000\" web_port=\"-1\" grid_profile=\"abc\" az_zoom_min=\"\" connect=\"YES\" "
        "invert_pan=\"2\" ptz_protocol=\"Dahua\" rtsp_port=\"8554\" name=\"a &lt;b&gt; &amp; c\"");
    // 70000 does not fit 16 bits, so onvif_port falls back to 80. web_port "-1" ends as 0, and an
    // empty float falls back to -1.
    EXPECT_EQ(c.onvif_port, 80);
    EXPECT_EQ(c.web_port, 0);
    EXPECT_EQ(c.grid_profile, -1);
    EXPECT_EQ(c.az_zoom_min, -1.0f);
    EXPECT_TRUE(c.connect);
    // "2" is not a boolean word, so invert_pan stays false.
    EXPECT_FALSE(c.invert_pan);
    EXPECT_EQ(c.ptz_protocol, 2);
    EXPECT_EQ(c.rtsp_port, 8554);
    // XML entities in the value are decoded.
    EXPECT_EQ(c.name, "a <b> & c");
    // Only protocol words are read. A number such as "2" is not one and gives 0, while "ONVIF" in
    // capitals gives 1.
    EXPECT_EQ(camera("ptz_protocol=\"2\"").ptz_protocol, 0);
    EXPECT_EQ(camera("ptz_protocol=\"ONVIF\"").ptz_protocol, 1);
}

TEST(ConfigReader, NonFiniteCalibrationIsKept) {
    // Non-finite and hex float values are kept as written, unlike empty text, which falls back.
    ConfigCamera c = camera("az_pan_span=\"nan\" az_tilt_span=\"inf\" az_zoom_min=\"-inf\" az_zoom_max=\"0x1p1\"");
    EXPECT_TRUE(std::isnan(c.az_pan_span));
    EXPECT_EQ(c.az_tilt_span, INFINITY);
    EXPECT_EQ(c.az_zoom_min, -INFINITY);
    EXPECT_EQ(c.az_zoom_max, 2.0f);
}

TEST(ConfigReader, ListLimits) {
    std::string text;
    for (int i = 0; i < 130; ++i) text += "<Camera id=\"c" + std::to_string(i) + "\"/>";
    for (int i = 0; i < 40; ++i) text += "<Folder id=\"f" + std::to_string(i) + "\" name=\"F\"/>";
    for (int i = 0; i < 70; ++i) text += "<Layout id=\"l" + std::to_string(i) + "\" rows=\"1\" cols=\"1\"/>";
    ConfigDocument doc = parse(text);
    // Past the caps of 128 cameras, 32 folders and 64 layouts, later elements are dropped. The
    // last one kept is the 128th, 32nd or 64th in file order.
    ASSERT_EQ(doc.cameras.size(), 128u);
    EXPECT_EQ(doc.cameras.back().id, "c127");
    ASSERT_EQ(doc.folders.size(), 32u);
    EXPECT_EQ(doc.folders.back().id, "f31");
    ASSERT_EQ(doc.layouts.size(), 64u);
    EXPECT_EQ(doc.layouts.back().id, "l63");
}

TEST(ConfigReader, LayoutGridLimits) {
    ConfigDocument doc = parse(
        "<Layout id=\"big\" rows=\"12\" cols=\"11\"></Layout>"
        "<Layout id=\"zero\" rows=\"0\" cols=\"4\"></Layout>"
        "<Layout id=\"wrap\" rows=\"65536\" cols=\"65536\"></Layout>"
        "<Layout id=\"tall\" rows=\"128\" cols=\"1\" edit=\"true\"></Layout>"
        "<Layout id=\"ok\" rows=\"2\" cols=\"2\" edit=\"1\"></Layout>");
    // Of the five layouts only two are kept. A grid of 132 cells is dropped while 128 by 1 is
    // kept. Zero rows are dropped, and so is 65536 by 65536, whose product wraps to 0 in 32 bits.
    // Given "true", edit stays false, while "1" sets it.
    ASSERT_EQ(doc.layouts.size(), 2u);
    EXPECT_EQ(doc.layouts[0].id, "tall");
    EXPECT_FALSE(doc.layouts[0].edit);
    EXPECT_EQ(doc.layouts[1].id, "ok");
    EXPECT_TRUE(doc.layouts[1].edit);
}

TEST(ConfigReader, CellRules) {
    ConfigDocument doc = parse(
        "<Layout id=\"L\" rows=\"3\" cols=\"3\">"
        "<Cell x=\"0\" y=\"0\" w=\"2\" h=\"2\" camera=\"a\" stream=\"1\"/>"
        "<Cell x=\"1\" y=\"1\" camera=\"overlap\"/>"
        "<Cell x=\"2\" y=\"0\" w=\"0\" camera=\"zero-width\"/>"
        "<Cell x=\"2\" y=\"0\" h=\"4\" camera=\"too-tall\"/>"
        "<Cell x=\"4294967295\" y=\"0\" w=\"2\" camera=\"wraps\"/>"
        "<Cell x=\"2\" y=\"0\" camera=\"b\" stream=\"zz\"/>"
        "<Cell x=\"0\" y=\"2\" w=\"3\"/>"
        "</Layout>"
        "<Cell x=\"2\" y=\"1\" camera=\"outside\"/>");
    ASSERT_EQ(doc.layouts.size(), 1u);
    const auto& cells = doc.layouts[0].cells;
    // Three cells are kept. The 2x2 at the origin stays. The cell at (1,1) overlaps it and is
    // dropped. Zero width, four rows in a grid of three, and an x that wraps when width is added
    // are all dropped too. Camera b at (2,0) stays with its bad stream read as -1. A full-width
    // row with no camera stays. A Cell outside any Layout is ignored.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].camera, "a");
    EXPECT_EQ(cells[0].stream, 1);
    EXPECT_EQ(cells[1].camera, "b");
    EXPECT_EQ(cells[1].stream, -1);
    EXPECT_EQ(cells[1].w, 1u);
    EXPECT_EQ(cells[1].h, 1u);
    EXPECT_EQ(cells[2].camera, "");
    EXPECT_EQ(cells[2].w, 3u);
}

TEST(ConfigReader, CommentsAndPrefixesAndMissingEndTag) {
    // A Camera inside a comment is ignored, and the hv: prefix is stripped. The Layout left open
    // at the end is kept, yet its cell is not.
    ConfigDocument doc = parse(
        "<!-- <Camera id=\"hidden\"/> -->"
        "<hv:Camera id=\"shown\"/>"
        "<Layout id=\"open\" rows=\"1\" cols=\"2\"><Cell x=\"1\"/>");
    ASSERT_EQ(doc.cameras.size(), 1u);
    EXPECT_EQ(doc.cameras[0].id, "shown");
    ASSERT_EQ(doc.layouts.size(), 1u);
    EXPECT_TRUE(doc.layouts[0].cells.empty());
}

// The protocol table: each row's word reads back as its value in any case and
// is the word written for it, the dialog's choice finds its row, and the
// values files and peers rely on stay as they are.
TEST(PtzProtocols, EveryRowRoundTripsThroughTheFileAndTheDialog) {
    // Every row must read back from its word in lower and upper case and write back as the same
    // word. Its value must also give back its own row index.
    for (int i = 0; i < PTZ_PROTOCOL_COUNT; ++i) {
        const PtzProtocolRow& row = PTZ_PROTOCOL_ROWS[i];
        std::string upper = row.word;
        // The cast to unsigned char keeps toupper's argument in range for bytes above 127.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(parsePtzProtocol(row.word), row.value) << row.word;
        EXPECT_EQ(parsePtzProtocol(upper), row.value) << upper;
        EXPECT_STREQ(ptzProtocolWord(static_cast<uint8_t>(row.value)), row.word);
        EXPECT_EQ(ptzProtocolIndex(row.value), i);
        EXPECT_EQ(knownPtzProtocol(row.value), row.value);
    }
    // An unknown value, here 7, falls back to auto, both as a value and as the word written for
    // it.
    EXPECT_EQ(knownPtzProtocol(7), PTZ_PROTOCOL_AUTO);
    EXPECT_STREQ(ptzProtocolWord(7), "auto");
    // The stored numbers of the first three protocols are pinned, so files already written keep
    // their meaning.
    EXPECT_EQ(PTZ_PROTOCOL_AUTO, 0);
    EXPECT_EQ(PTZ_PROTOCOL_ONVIF, 1);
    EXPECT_EQ(PTZ_PROTOCOL_DAHUA, 2);
}
