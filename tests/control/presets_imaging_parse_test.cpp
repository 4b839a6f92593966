// Parsing of preset lists and imaging answers, capability packing and the
// service address rule, without a camera.
#include <gtest/gtest.h>

#include "core/control/control_addresses.h"
#include "core/control/imaging_requests.h"
#include "core/control/ptz_presets.h"

// Preset 2 is self-closing and the third preset has no token, so both are skipped. The last entry
// keeps its token raw but has its name decoded. The 100 is the cap on the list.
TEST(PresetParsing, SkipsSelfClosingAndTokenlessPresets) {
    auto list = parsePresets(
        "<GetPresetsResponse><tptz:Preset token=\"1\"><tt:Name>Door</tt:Name></tptz:Preset>"
        "<tptz:Preset token=\"2\"/><tptz:Preset><tt:Name>No token</tt:Name></tptz:Preset>"
        "<tptz:Preset token=\"a&amp;b\"><tt:Name>Gate &amp; Yard</tt:Name></tptz:Preset></GetPresetsResponse>",
        100);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].token, "1");
    EXPECT_EQ(list[0].name, "Door");
    EXPECT_EQ(list[1].token, "a&amp;b");  // sent back exactly as the camera wrote it
    EXPECT_EQ(list[1].name, "Gate & Yard");
}

// Preset 5 has no Name inside its own element, so its name falls back to the token, "5", instead
// of taking "Six" from the next preset.
TEST(PresetParsing, NameIsSearchedOnlyInsideItsPreset) {
    auto list = parsePresets("<tptz:Preset token=\"5\"><tt:PTZPosition/></tptz:Preset>"
                             "<tptz:Preset token=\"6\"><tt:Name>Six</tt:Name></tptz:Preset>",
                             100);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "5");
    EXPECT_EQ(list[1].name, "Six");
}

// The body holds 1500 presets. A cap of 8 is honoured, and the largest 32-bit cap is cut down to
// PRESET_LIST_CAP, so this only holds while that constant is at most 1500.
TEST(PresetParsing, ListIsCapped) {
    std::string body;
    for (int i = 0; i < 1500; ++i) body += "<Preset token=\"" + std::to_string(i) + "\"><Name>n</Name></Preset>";
    EXPECT_EQ(parsePresets(body, 8).size(), 8u);
    EXPECT_EQ(parsePresets(body, 4294967295u).size(), PRESET_LIST_CAP);
}

TEST(PtzCapsPacking, BooleansBecomeBitsWithoutPresetFlag) {
    // The first number is max_presets and is passed through. Both assertions fit the n-th boolean
    // becoming bit n: alternate trues give 0x55 and the first two give 0x03. A max_presets of 12
    // sets no extra bit.
    PtzCapabilityRecord r{12, true, false, true, false, true, false, true};
    PtzCaps caps = packPtzCaps(r);
    EXPECT_EQ(caps.flags, 0x55u);
    EXPECT_EQ(caps.max_presets, 12u);
    EXPECT_EQ(packPtzCaps(PtzCapabilityRecord{0, true, true, false, false, false, false, false}).flags, 0x03u);
}

TEST(ServiceAddresses, PortOnlyWhenNot80) {
    // The port is left out only when it is 80. With an empty path, the camera URL gets no trailing
    // slash.
    EXPECT_EQ(ptzServiceUrl("10.0.0.5", 80), "http://10.0.0.5/onvif/ptz_service");
    EXPECT_EQ(ptzServiceUrl("10.0.0.5", 8080), "http://10.0.0.5:8080/onvif/ptz_service");
    EXPECT_EQ(cameraServiceUrl("cam", 80, ""), "http://cam");
}

TEST(ServiceAddresses, ReportedHostMustBeTheConfiguredOne) {
    // The reported scheme, port and path are kept. The host is kept when it matches the configured
    // one ignoring case, and otherwise replaced by it. A reported address with no path gets "/",
    // not the last argument.
    struct Case { const char* reported; const char* expect; } cases[] = {
        {"http://cam.local:8000/onvif/Imaging", "http://cam.local:8000/onvif/Imaging"},
        {"http://CAM.local/onvif/Imaging", "http://CAM.local/onvif/Imaging"},
        {"http://192.168.1.64/onvif/Imaging", "http://cam.local/onvif/Imaging"},
        {"http://attacker.example:81/x", "http://cam.local:81/x"},
        {"http://192.168.1.64", "http://cam.local/"},
        {"https://cam.local/onvif/Imaging", "https://cam.local/onvif/Imaging"},
    };
    for (const auto& c : cases) EXPECT_EQ(pinServiceHost(c.reported, "cam.local", 80, "/p"), c.expect) << c.reported;
}

TEST(ImagingParsing, SettingsAndOptions) {
    ImagingSettings s = parseImagingSettings(
        "<ImagingSettings><Exposure><IrisLevel>0.25</IrisLevel></Exposure>"
        "<Focus><AutoFocusMode>Auto</AutoFocusMode></Focus></ImagingSettings>");
    // AutoFocusMode counts as auto for "Auto" in any case, but not for a longer word such as
    // "AUTOX".
    EXPECT_TRUE(s.focus);
    EXPECT_TRUE(s.auto_focus_mode);
    EXPECT_TRUE(s.auto_focus_is_auto);
    EXPECT_TRUE(s.has_iris);
    EXPECT_FLOAT_EQ(s.iris_level, 0.25f);
    ImagingSettings manual = parseImagingSettings("<Focus><AutoFocusMode>AUTOX</AutoFocusMode></Focus>"
                                                  "<IrisLevel>open</IrisLevel>");
    EXPECT_FALSE(manual.auto_focus_is_auto);
    // An IrisLevel that is not a number leaves has_iris false rather than setting 0.
    EXPECT_FALSE(manual.has_iris);
    ImagingSettings none = parseImagingSettings("<AutoFocusMode>AUTO</AutoFocusMode>");
    EXPECT_FALSE(none.auto_focus_mode);  // only read inside a Focus answer
    // Each move option is set only by its own element, so with only Relative present continuous
    // stays false.
    MoveOptions o = parseMoveOptions("<MoveOptions><tt:Relative/></MoveOptions>");
    EXPECT_FALSE(o.continuous);
    EXPECT_TRUE(o.relative);
}

TEST(ImagingParsing, ServiceListPicksTheImagingEntry) {
    // The XAddr is taken from the Service whose Namespace is the imaging one, with surrounding
    // spaces trimmed. When no Service matches, the result is an empty string.
    EXPECT_EQ(findImagingXAddr("<Service><Namespace>http://www.onvif.org/ver10/device/wsdl</Namespace>"
                               "<XAddr>http://h/dev</XAddr></Service><Service><Namespace>"
                               "http://www.onvif.org/ver20/imaging/wsdl</Namespace><XAddr> http://h/img </XAddr>"
                               "</Service>"),
              "http://h/img");
    EXPECT_EQ(findImagingXAddr("<Service><Namespace>x</Namespace></Service>"), "");
}

TEST(ImagingRequests, ExactTexts) {
    // A speed of -2 is clamped to -1 and printed with two decimals. The 300 ms becomes "PT0.300S",
    // as in PTZ requests.
    EXPECT_EQ(focusContinuousRequest("VS", -2, 300),
              "<timg:Move xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\"><timg:VideoSourceToken>VS"
              "</timg:VideoSourceToken><timg:Focus><tt:Continuous xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
              "<tt:Speed>-1.00</tt:Speed><tt:Timeout>PT0.300S</tt:Timeout></tt:Continuous></timg:Focus></timg:Move>");
    // A step of 0 still sends a distance, -0.010, printed with three decimals.
    EXPECT_NE(focusRelativeRequest("VS", 0).find("<tt:Distance>-0.010</tt:Distance>"), std::string::npos);
    EXPECT_EQ(irisRequest("VS", 1),
              "<timg:SetImagingSettings xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\"><timg:VideoSourceToken>"
              "VS</timg:VideoSourceToken><timg:ImagingSettings><tt:Exposure xmlns:tt=\"http://www.onvif.org/ver10/"
              "schema\"><tt:IrisLevel>1.00</tt:IrisLevel></tt:Exposure></timg:ImagingSettings><timg:ForcePersistence>"
              "false</timg:ForcePersistence></timg:SetImagingSettings>");
    // false switches autofocus to MANUAL.
    EXPECT_NE(autoFocusRequest("VS", false).find("<tt:AutoFocusMode>MANUAL</tt:AutoFocusMode>"), std::string::npos);
}
