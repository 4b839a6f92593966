// What the camera settings dialog accepts and stores, as one table.
#include <gtest/gtest.h>

#include "gui/dialogs/camera_settings_rules.h"

namespace {
// One row of the table: the form, whether it passes, and the values expected when it does. Failing
// rows skip the value checks and need a non-empty error instead.
struct Case {
    const char* what;
    CameraForm form;
    bool ok;
    const char* name;  // expected values when ok
    // The expected web port is 0 for an empty field, "0" and a non-numeric field alike.
    int onvif, rtsp, web;
    bool warns;
};

// Defaults are ONVIF port 80, RTSP port 554, an empty web port, the name Cam and the password pw.
// The CameraForm fields are filled as name, host, ONVIF, RTSP, web, user and password, with the
// user fixed to admin.
CameraForm form(std::string host, std::string onvif = "80", std::string rtsp = "554", std::string web = "",
                std::string name = "Cam", std::string password = "pw") {
    return CameraForm{name, host, onvif, rtsp, web, "admin", password};
}

TEST(CameraSettingsRules, Table) {
    // Ports take a leading number and ignore the text after it ("8080abc" gives 8080). An empty or
    // non-numeric ONVIF or RTSP field falls back to 80 or 554. Ports must lie between 1 and 65535,
    // so 0, 65536, 70000 and the 23-digit number fail. A host fails when it is empty or holds /,
    // ?, #, @, whitespace or a control byte, while a bracketed IPv6 literal passes.
    const Case cases[] = {
        {"plain", form("192.0.2.10"), true, "Cam", 80, 554, 0, false},
        {"empty name takes the host", form("192.0.2.10", "80", "554", "", ""), true, "192.0.2.10", 80, 554, 0, false},
        {"port with trailing text", form("h", "8080abc"), true, "Cam", 8080, 554, 0, false},
        {"port not a number: default", form("h", "abc", "x"), true, "Cam", 80, 554, 0, false},
        {"empty ports: defaults", form("h", "", ""), true, "Cam", 80, 554, 0, false},
        {"highest port", form("h", "65535", "1"), true, "Cam", 65535, 1, 0, false},
        {"onvif port above range", form("h", "70000"), false, "", 0, 0, 0, false},
        {"onvif port 0", form("h", "0"), false, "", 0, 0, 0, false},
        {"rtsp port above range", form("h", "80", "65536"), false, "", 0, 0, 0, false},
        {"very long number", form("h", "99999999999999999999999"), false, "", 0, 0, 0, false},
        {"web port trimmed", form("h", "80", "554", "  8081  "), true, "Cam", 80, 554, 8081, false},
        {"web port 0 uses onvif", form("h", "80", "554", "0"), true, "Cam", 80, 554, 0, false},
        {"web port not a number", form("h", "80", "554", "abc"), true, "Cam", 80, 554, 0, false},
        {"web port above range", form("h", "80", "554", "99999"), false, "", 0, 0, 0, false},
        {"web port negative", form("h", "80", "554", "-1"), false, "", 0, 0, 0, false},
        {"bracketed IPv6", form("[::1]"), true, "Cam", 80, 554, 0, false},
        {"empty host", form(""), false, "", 0, 0, 0, false},
        {"host with slash", form("cam/x"), false, "", 0, 0, 0, false},
        {"host with ?", form("cam?x"), false, "", 0, 0, 0, false},
        {"host with #", form("cam#x"), false, "", 0, 0, 0, false},
        {"host with @", form("user@cam"), false, "", 0, 0, 0, false},
        {"host with space", form("cam x"), false, "", 0, 0, 0, false},
        {"host with tab", form("cam\tx"), false, "", 0, 0, 0, false},
        {"host with control byte", form(std::string("cam\x01")), false, "", 0, 0, 0, false},
        {"empty password warns", form("h", "80", "554", "", "Cam", ""), true, "Cam", 80, 554, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraFormCheck r = checkCameraForm(c.form);
        // The error text is streamed so that a wrongly rejected form shows the reason.
        EXPECT_EQ(r.ok(), c.ok) << r.error;
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
            continue;
        }
        EXPECT_EQ(r.values.name, c.name);
        EXPECT_EQ(r.values.onvifPort, c.onvif);
        EXPECT_EQ(r.values.rtspPort, c.rtsp);
        EXPECT_EQ(r.values.webPort, c.web);
        // In this table only the empty password expects a warning, and the form still passes with
        // it.
        EXPECT_EQ(!r.warning.empty(), c.warns);
    }
}

// Stream choices: entry 0 is automatic, entry i + 1 profile i; a stored
// preference the dialog cannot show survives unless the choice is changed.
TEST(CameraSettingsRules, StreamPreferenceTable) {
    struct P {
        // stored is the saved profile index (-1 for none), known is how many profiles the dialog
        // lists, opened is the entry shown on opening, and kept is what gets saved.
        int stored, known, choice;  // choice -1: left as it opened
        int opened, kept;
    } cases[] = {
        {-1, 3, -1, 0, -1}, {1, 3, -1, 2, 1}, {3, 2, -1, 2, 3},  {3, 0, -1, 0, 3},
        {3, 0, 0, 0, 3},    {3, 2, 1, 2, 0},  {-1, 2, 2, 0, 1},
    };
    for (const P& c : cases) {
        // With no stored choice the dialog opens at entry 0, and a stored 1 of 3 opens at entry 2.
        // A stored 3 with only 2 known opens at the last entry, 2, and with none known at 0.
        const int opened = profileChoice(c.stored, c.known);
        EXPECT_EQ(opened, c.opened) << c.stored << " of " << c.known;
        // When the choice equals the entry it opened at, the stored 3 survives even though it is
        // out of range. Picking entry 1 in the 3-of-2 row stores profile 0, and picking entry 2
        // with nothing stored stores profile 1.
        EXPECT_EQ(storedProfile(c.stored, opened, c.choice < 0 ? opened : c.choice), c.kept)
            << c.stored << " of " << c.known << " choice " << c.choice;
    }
}
}  // namespace
