/*
 * Checks the exact SOAP body text that the ONVIF PTZ request builders produce, and how the status
 * parser reads a position. Every builder starts with the operation element, the tptz namespace
 * declaration and the profile token. kOpen holds that shared part, so each expected string is
 * built as "<tptz:Op " + kOpen + token. Whole strings are compared where the layout matters, and
 * substrings are searched where only one part is checked. The last test scans built bodies for
 * control bytes.
 */
#include <gtest/gtest.h>

#include "core/control/onvif_ptz_requests.h"

namespace {
// Runs from the namespace attribute to the opening ProfileToken tag; the operation name and a
// space come before it in each expectation.
const std::string kOpen = "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"><tptz:ProfileToken>";
}

TEST(OnvifPtzRequests, ContinuousMoveBytes) {
    // The arguments are token, pan, tilt, zoom and timeout in ms. 2000 ms prints as whole seconds,
    // "PT2S", while 300 ms below prints as "PT0.300S" with three decimals. Velocities print in
    // shortest form: 0.5 as "0.5" and 0 as "0".
    EXPECT_EQ(continuousMoveRequest("P1", 0.5f, 0, 0, 2000),
              "<tptz:ContinuousMove " + kOpen +
                  "P1</tptz:ProfileToken><tptz:Velocity><tt:PanTilt xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
                  "x=\"0.5\" y=\"0\" space=\"http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace\"/>"
                  "<tt:Zoom xmlns:tt=\"http://www.onvif.org/ver10/schema\" x=\"0\" "
                  "space=\"http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace\"/></tptz:Velocity>"
                  "<tptz:Timeout>PT2S</tptz:Timeout></tptz:ContinuousMove>");
    // A pan of 1 prints as "1", not "1.0", and a tilt of -0.5 keeps its sign.
    EXPECT_NE(continuousMoveRequest("P", 1, -0.5f, 0, 300).find("x=\"1\" y=\"-0.5\""), std::string::npos);
    EXPECT_NE(continuousMoveRequest("P", 1, -0.5f, 0, 300).find("PT0.300S"), std::string::npos);
}

// The third and fourth arguments choose whether the pan/tilt and zoom elements are included. With
// pan/tilt off, the tilt of -1 never shows up in the body.
TEST(OnvifPtzRequests, AbsoluteMoveParts) {
    PtzPosition p{0.25f, -1, 0.5f};
    EXPECT_EQ(absoluteMoveRequest("T", p, false, true),
              "<tptz:AbsoluteMove " + kOpen +
                  "T</tptz:ProfileToken><tptz:Position><tt:Zoom xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
                  "x=\"0.5\" space=\"http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace\"/>"
                  "</tptz:Position></tptz:AbsoluteMove>");
    // With both parts off, an empty Position element is still written rather than left out.
    EXPECT_EQ(absoluteMoveRequest("T", p, false, false),
              "<tptz:AbsoluteMove " + kOpen + "T</tptz:ProfileToken><tptz:Position></tptz:Position></tptz:AbsoluteMove>");
    std::string both = absoluteMoveRequest("T", p, true, true);
    // With both parts on, PanTilt must come before Zoom.
    EXPECT_LT(both.find("PanTiltSpaces/PositionGenericSpace"), both.find("ZoomSpaces/PositionGenericSpace"));
}

TEST(OnvifPtzRequests, OtherOperations) {
    // Each axis flag is written as the literal word true or false.
    EXPECT_EQ(stopRequest("T", true, false),
              "<tptz:Stop " + kOpen + "T</tptz:ProfileToken><tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>false"
              "</tptz:Zoom></tptz:Stop>");
    EXPECT_EQ(gotoHomeRequest("T"), "<tptz:GotoHomePosition " + kOpen + "T</tptz:ProfileToken></tptz:GotoHomePosition>");
    EXPECT_EQ(getStatusRequest("T"), "<tptz:GetStatus " + kOpen + "T</tptz:ProfileToken></tptz:GetStatus>");
    // A preset token goes out unchanged: the "&amp;" stays as given and is not turned into
    // "&amp;amp;". A preset name, in the SetPreset case below, is escaped.
    EXPECT_EQ(gotoPresetRequest("T", "a&amp;b"),
              "<tptz:GotoPreset " + kOpen + "T</tptz:ProfileToken><tptz:PresetToken>a&amp;b</tptz:PresetToken>"
              "</tptz:GotoPreset>");
    EXPECT_EQ(removePresetRequest("T", "5"),
              "<tptz:RemovePreset " + kOpen + "T</tptz:ProfileToken><tptz:PresetToken>5</tptz:PresetToken>"
              "</tptz:RemovePreset>");
    // A name the user typed is escaped.
    EXPECT_EQ(setPresetRequest("T", "Gate <A&B>"),
              "<tptz:SetPreset " + kOpen + "T</tptz:ProfileToken><tptz:PresetName>Gate &lt;A&amp;B&gt;"
              "</tptz:PresetName></tptz:SetPreset>");
    // A relative move uses the translation space, not the position space that AbsoluteMove uses.
    EXPECT_NE(relativeMoveRequest("T", 0.05f, 0, 0).find("TranslationGenericSpace"), std::string::npos);
}

TEST(OnvifPtzRequests, StatusParsing) {
    auto p = parsePtzStatus("<s:Body><tptz:PTZStatus><tt:Position><tt:PanTilt x=\"0.5\" y=\"-0.25\"/>"
                            "<tt:Zoom x=\"0.75\"/></tt:Position></tptz:PTZStatus></s:Body>");
    ASSERT_TRUE(p.ok());
    EXPECT_FLOAT_EQ(p->pan, 0.5f);
    EXPECT_FLOAT_EQ(p->tilt, -0.25f);
    EXPECT_FLOAT_EQ(p->zoom, 0.75f);

    // An unparsable pan of "abc" becomes 0 while the tilt is still read, and a missing Zoom gives
    // 0. The result stays ok because a Position element exists.
    auto noZoom = parsePtzStatus("<Position><PanTilt x=\"abc\" y=\"0.5\"/></Position>");
    ASSERT_TRUE(noZoom.ok());
    EXPECT_EQ(noZoom->pan, 0);
    EXPECT_FLOAT_EQ(noZoom->tilt, 0.5f);
    EXPECT_EQ(noZoom->zoom, 0);

    // The PanTilt comes before Position, not inside it, so its 0.9 is ignored and pan stays 0.
    auto outside = parsePtzStatus("<PanTilt x=\"0.9\" y=\"0.9\"/><Position></Position>");
    ASSERT_TRUE(outside.ok());
    EXPECT_EQ(outside->pan, 0);

    // NaN and both infinities are each replaced by 0 rather than passed on.
    auto nonFinite = parsePtzStatus("<Position><PanTilt x=\"nan\" y=\"inf\"/><Zoom x=\"-inf\"/></Position>");
    ASSERT_TRUE(nonFinite.ok());
    EXPECT_EQ(nonFinite->pan, 0);
    EXPECT_EQ(nonFinite->tilt, 0);
    EXPECT_EQ(nonFinite->zoom, 0);

    // Without any Position element the parse fails, with NoPtz.
    auto none = parsePtzStatus("<PTZStatus/>");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), CoreError::NoPtz);
}

TEST(OnvifPtzRequests, ControlBytesNeverReachTheBody) {
    // The explicit lengths keep NUL bytes, which the const char* constructor would stop at. The 10
    // covers the nine visible bytes of "Ya\x01rd\x1b<1>" plus the terminating NUL, and "P\x00"
    // needs its 2.
    const std::string bodies[] = {setPresetRequest("T\x03", std::string("Ya\x01rd\x1b<1>", 10)),
                                  gotoPresetRequest("T", std::string("P\x00", 2)), removePresetRequest("T", "P\x07"),
                                  stopRequest("T\x10", true, true)};
    for (const std::string& body : bodies) {
        for (char c : body) {
            const auto u = static_cast<unsigned char>(c);
            // Tab, newline and carriage return are the only bytes below 0x20 allowed. The body is
            // printed on failure.
            EXPECT_FALSE(u < 0x20 && u != '\t' && u != '\n' && u != '\r') << body;
        }
    }
    // The control bytes are dropped, and then the rest is escaped: "Ya\x01rd\x1b<1>" becomes
    // "Yard&lt;1&gt;".
    EXPECT_NE(bodies[0].find("<tptz:PresetName>Yard&lt;1&gt;</tptz:PresetName>"), std::string::npos) << bodies[0];
}
