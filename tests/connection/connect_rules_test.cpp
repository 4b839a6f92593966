// The pure rules of a connect: profiles, profile choice, stream address, model table.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "core/connection/camera_models.h"
#include "core/connection/http_client.h"
#include "core/connection/onvif_profiles.h"
#include "core/connection/stream_address.h"
#include "foundation/url_helpers.h"
#include "core/control/control_addresses.h"

namespace {

std::vector<MediaProfile> named(std::initializer_list<const char*> names) {
    std::vector<MediaProfile> out;
    for (const char* n : names) {
        MediaProfile p;
        p.token = n;
        p.name = n;
        out.push_back(p);
    }
    return out;
}

}  // namespace

TEST(OnvifProfiles, ParsesProfilesLikeCamerasWriteThem) {
    const std::string body =
        "<trt:GetProfilesResponse>"
        "<trt:Profiles xmlns:tt=\"http://www.onvif.org/ver10/schema\" fixed=\"true\" token=\"Main&amp;1\">"
        "<tt:Name>Main &amp; best</tt:Name>"
        "<tt:VideoSourceConfiguration token=\"VSC_1\"><tt:SourceToken> VS_1 </tt:SourceToken>"
        "</tt:VideoSourceConfiguration><tt:PTZConfiguration token=\"P\"/></trt:Profiles>"
        "<trt:Profiles fixed=\"true\"><tt:Name>no token</tt:Name></trt:Profiles>"
        "<trt:Profiles token=\"sub\"><tt:VideoSourceConfiguration token=\"VSC_2\"/></trt:Profiles>"
        "<trt:Profiles token=\"third\"><tt:Name>Third</tt:Name></trt:Profiles>"
        "</trt:GetProfilesResponse>";
    std::vector<MediaProfile> p = parseProfiles(body);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].token, "Main&amp;1");  // the token stays as written
    EXPECT_EQ(p[0].name, "Main & best");
    EXPECT_EQ(p[0].video_source_token, "VS_1");
    EXPECT_TRUE(p[0].has_ptz);
    EXPECT_EQ(p[1].token, "sub");
    EXPECT_EQ(p[1].name, "Third");  // no Name of its own: the next one found
    EXPECT_EQ(p[1].video_source_token, "VSC_2");
    EXPECT_FALSE(p[1].has_ptz);
    EXPECT_EQ(p[2].name, "Third");
    EXPECT_FALSE(p[2].has_video_source_token);
    EXPECT_TRUE(parseProfiles("<Profiles fixed=\"true\"/>").empty());
}

TEST(OnvifProfiles, ChoiceFollowsTheView) {
    struct Case {
        std::vector<MediaProfile> profiles;
        ProfileWishes wishes;
        std::size_t expected;
        const char* why;
    } cases[] = {
        // The rule itself is tested with chooseProfileIndex; here only which stored choice the view selects.
        {named({"MainStream", "SubStream", "ThirdStream"}), {-1, false, 2, 0}, 2, "grid view: grid_profile"},
        {named({"MainStream", "SubStream", "ThirdStream"}), {-1, true, 0, 2}, 2, "focus view: focus_profile"},
        {named({"MainStream", "SubStream", "ThirdStream"}), {2, false, 0, -1}, 2, "override in grid"},
        {named({"MainStream", "SubStream", "ThirdStream"}), {2, true, -1, -1}, 0, "override ignored in focus"},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseProfile(c.profiles, c.wishes), c.expected) << c.why;
}

TEST(StreamAddress, DeviceServiceUrl) {
    EXPECT_EQ(deviceServiceUrl("cam", 80), "http://cam/onvif/device_service");
    EXPECT_EQ(deviceServiceUrl("cam", 8080), "http://cam:8080/onvif/device_service");
}

TEST(StreamAddress, FixupTable) {
    struct Case {
        const char* advertised;
        const char* host;
        const char* address;  // null: NoStreamUri
        bool replaced;
        const char* url;
    } cases[] = {
        {"rtsp://192.168.1.10:554/Streaming/101?a=1&b=2", "cam.local", "rtsp://cam.local:554/Streaming/101?a=1&b=2",
         true, "rtsp://u%40x:p%3A%20w!~@cam.local:554/Streaming/101?a=1&b=2"},
        {"rtsp://CAM.local/x", "cam.local", "rtsp://CAM.local/x", false, "rtsp://u%40x:p%3A%20w!~@CAM.local/x"},
        {"rtsp://evil:leak@cam.local:554/x", "cam.local", "rtsp://cam.local:554/x", false,
         "rtsp://u%40x:p%3A%20w!~@cam.local:554/x"},
        {"rtsp://a:b@c@10.0.0.1", "cam.local", "rtsp://cam.local", true, "rtsp://u%40x:p%3A%20w!~@cam.local"},
        {"rtsps://10.0.0.1:322/s", "cam", "rtsps://cam:322/s", true, "rtsps://u%40x:p%3A%20w!~@cam:322/s"},
        {"RTSP://10.0.0.1/s", "cam", "rtsp://cam/s", true, "rtsp://u%40x:p%3A%20w!~@cam/s"},
        {"rtsp://[fe80::1]:554/s", "cam", "rtsp://cam:554/s", true, "rtsp://u%40x:p%3A%20w!~@cam:554/s"},
        // IPv6 hosts, configured with or without brackets
        {"rtsp://10.0.0.1:554/s", "::1", "rtsp://[::1]:554/s", true, "rtsp://u%40x:p%3A%20w!~@[::1]:554/s"},
        {"rtsp://10.0.0.1/s", "[::1]", "rtsp://[::1]/s", true, "rtsp://u%40x:p%3A%20w!~@[::1]/s"},
        {"rtsp://[::1]:554/s", "::1", "rtsp://[::1]:554/s", false, "rtsp://u%40x:p%3A%20w!~@[::1]:554/s"},
        {"rtsp://[FE80::A]:554/s", "[fe80::a]", "rtsp://[FE80::A]:554/s", false,
         "rtsp://u%40x:p%3A%20w!~@[FE80::A]:554/s"},
        // credentials a camera puts in the path or query are masked in the logged form only
        {"rtsp://10.0.0.1:554/user=admin&password=secret&channel=1", "cam",
         "rtsp://cam:554/user=admin&password=***&channel=1", true,
         "rtsp://u%40x:p%3A%20w!~@cam:554/user=admin&password=secret&channel=1"},
        {"http://10.0.0.1/video.mjpg", "cam", nullptr, true, nullptr},
        {"file:///etc/passwd", "cam", nullptr, true, nullptr},
        {"no scheme at all", "cam", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        HostFixup fixed = fixStreamHost(c.advertised, c.host);
        EXPECT_EQ(fixed.host_replaced, c.replaced) << c.advertised;
        std::string scheme;
        Result<StreamAddress> a = streamAddressFor(fixed, "u@x", "p: w!~", &scheme);
        if (!c.address) {
            ASSERT_FALSE(a.ok()) << c.advertised;
            EXPECT_EQ(a.error(), CoreError::NoStreamUri);
            continue;
        }
        ASSERT_TRUE(a.ok()) << c.advertised;
        EXPECT_EQ(a->address, c.address);
        EXPECT_EQ(a->url, c.url);
    }
}

TEST(Urls, EveryServiceAddressBracketsIpv6Hosts) {
    struct Case {
        std::string built, expected;
    } cases[] = {
        {deviceServiceUrl("::1", 80), "http://[::1]/onvif/device_service"},
        {deviceServiceUrl("[::1]", 8080), "http://[::1]:8080/onvif/device_service"},
        {deviceServiceUrl("fe80::1%eth0", 80), "http://[fe80::1%eth0]/onvif/device_service"},
        {ptzServiceUrl("::1", 8080), "http://[::1]:8080/onvif/ptz_service"},
        {cameraServiceUrl("2001:db8::7", 80, "/onvif/imaging_service"), "http://[2001:db8::7]/onvif/imaging_service"},
        {cameraServiceUrl("::1", 8081, ""), "http://[::1]:8081"},  // the RPC2 base address
        {cameraServiceUrl("cam.local", 80, "/x"), "http://cam.local/x"},
        {pinServiceHost("http://[::1]:8080/onvif/imaging", "::1", 80, "/f"), "http://[::1]:8080/onvif/imaging"},
        {pinServiceHost("http://[::1]:8080/onvif/imaging", "[::1]", 80, "/f"), "http://[::1]:8080/onvif/imaging"},
        {pinServiceHost("http://10.1.1.1:8080/onvif/imaging", "::1", 80, "/f"), "http://[::1]:8080/onvif/imaging"},
        {pinServiceHost("http://[fe80::9]/onvif/imaging", "cam", 80, "/f"), "http://cam/onvif/imaging"},
        {pinServiceHost("", "::1", 8080, "/f"), "http://[::1]:8080/f"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
    // Each address the core builds parses back to the host and port it was built from.
    Result<HttpUrl> u = parseHttpUrl(deviceServiceUrl("[::1]", 8080));
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(u->host, "::1");
    EXPECT_EQ(u->port, 8080);
}

TEST(Urls, LoggedFormMasksCredentials) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {"rtsp://u:p@cam:554/user=admin&password=secret&channel=1", "rtsp://cam:554/user=admin&password=***&channel=1"},
        {"rtsp://cam/live?channel=1&PWD=x%26y&subtype=0", "rtsp://cam/live?channel=1&PWD=***&subtype=0"},
        {"rtsp://cam/a/passwd=abc/b?x=1", "rtsp://cam/a/passwd=***/b?x=1"},
        {"rtsp://cam/s?pwd=a/b;password=c#frag", "rtsp://cam/s?pwd=***;password=***#frag"},
        {"rtsp://cam/s?password=&x=1", "rtsp://cam/s?password=&x=1"},
        {"rtsp://cam/password/pwd", "rtsp://cam/password/pwd"},
        {"http://[::1]:8080/onvif/device_service", "http://[::1]:8080/onvif/device_service"},
        {"rtsp://pwd=x@cam/s", "rtsp://cam/s"},
    };
    for (const Case& c : cases) EXPECT_EQ(urlForLog(c.url), c.logged) << c.url;
}

TEST(StreamAddress, PercentEncodingAndUserinfoRemoval) {
    std::string out;
    percentEncodeUserinfo(out, "a-._~!$&'()*+,;=Z9@: /\xC3\xA9");
    EXPECT_EQ(out, "a-._~!$&'()*+,;=Z9%40%3A%20%2F%C3%A9");
    EXPECT_EQ(urlWithoutUserinfo("rtsp://u:p@h:1/x@y"), "rtsp://h:1/x@y");
    EXPECT_EQ(urlWithoutUserinfo("http://h/p"), "http://h/p");
}

TEST(CameraModels, TableRowsAsWritten) {
    ASSERT_EQ(CAMERA_MODELS.size(), 5u);
    EXPECT_STREQ(CAMERA_MODELS[0].model, "IP4M-1083E");
    EXPECT_FLOAT_EQ(CAMERA_MODELS[0].az_pan_span, 0.16f);
    EXPECT_FLOAT_EQ(CAMERA_MODELS[0].az_zoom_max, 32.0f);
    EXPECT_STREQ(CAMERA_MODELS[2].ptz_backend, "dahua");
    EXPECT_STREQ(CAMERA_MODELS[4].manufacturer, "IPCAM");
}

TEST(CameraModels, MatchTable) {
    const std::string long_model(129, 'a');
    struct Case {
        std::string manufacturer, model;
        int row;  // -1: no match
    } cases[] = {
        {"AMCREST", "IP4M-1083EW", 0},      // prefix of row 0
        {"Amcrest", "IP4M-1083E", 0},       // exact
        {"amcrest", "ip4m 1093e", 1},       // normalised exact
        {"Amcrest", "IP5M-1190W", 2},
        {"Amcrest", "IP4M-1041W", 3},
        {"I.P.CAM", "C6F0SgZ0N0PpL2-v2", 4},
        {"IPCAM", "C6F0", -1},              // only begins with part of a row's model
        {"Amcrest", "", -1},
        {"Amcrest", long_model, -1},
        {"Dahua", "IP4M-1083E", -1},
        {"", "IP4M-1083E", -1},
    };
    for (const Case& c : cases) {
        const CameraModelEntry* m = matchCameraModel(c.manufacturer, c.model);
        const int row = m ? static_cast<int>(m - CAMERA_MODELS.data()) : -1;
        EXPECT_EQ(row, c.row) << c.manufacturer << " / " << c.model;
    }
}

TEST(CameraModels, CalibrationAndBackend) {
    CameraRecord r{};
    r.az_pan_span = 0.25f;
    r.az_zoom_min = -1.0f;
    AreaZoomCalibration c = areaZoomCalibration(r, &CAMERA_MODELS[0]);
    EXPECT_FLOAT_EQ(c.pan_span, 0.25f);
    EXPECT_FLOAT_EQ(c.tilt_span, 0.32f);
    EXPECT_FLOAT_EQ(c.zoom_min, 0.0f);
    EXPECT_FLOAT_EQ(c.zoom_max, 32.0f);
    CameraRecord unset{};
    unset.az_zoom_min = -1.0f;
    AreaZoomCalibration none = areaZoomCalibration(unset, nullptr);
    EXPECT_EQ(none.pan_span, 0.0f);
    EXPECT_EQ(none.zoom_min, -1.0f);
    r.az_tilt_span = NAN;
    EXPECT_TRUE(std::isnan(areaZoomCalibration(r, &CAMERA_MODELS[0]).tilt_span));

    bool suggested = false;
    EXPECT_EQ(ptzProtocolFor(0, &CAMERA_MODELS[2], &suggested), 2);
    EXPECT_TRUE(suggested);
    EXPECT_EQ(ptzProtocolFor(1, &CAMERA_MODELS[2], &suggested), 1);
    EXPECT_FALSE(suggested);
    EXPECT_EQ(ptzProtocolFor(0, &CAMERA_MODELS[0], &suggested), 0);
    EXPECT_FALSE(suggested);
    EXPECT_EQ(ptzProtocolFor(7, nullptr, &suggested), 0);
}

TEST(OnvifProfiles, HostileAnswerOfManyBareProfilesParsesQuickly) {
    std::string body;
    for (int i = 0; i < 60000; ++i) body += "<Profiles token=\"t" + std::to_string(i) + "\"><Name>x";
    auto t0 = std::chrono::steady_clock::now();
    std::vector<MediaProfile> p = parseProfiles(body);
    EXPECT_EQ(p.size(), 60000u);
    EXPECT_EQ(p[5].name, "t5");  // unclosed names fall back to the token
    // A quadratic parse takes minutes here; a linear one finishes far inside a connect's 30 s limit
    // even under sanitizers on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}
