// The ONVIF connect sequence against the simulated camera, through the recording bridge.
#include <gtest/gtest.h>

#include <set>

#include "core/connection/onvif_connect.h"
#include "core/connection/soap_client.h"
#include "tests/connection/connect_fixture.h"

namespace {

std::vector<std::string> simOptions(int rtsp_port, std::vector<std::string> extra = {}) {
    std::vector<std::string> o{"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(rtsp_port) + "/stream/{token}"};
    o.insert(o.end(), extra.begin(), extra.end());
    return o;
}

std::vector<std::string> firstN(const std::vector<std::string>& v, std::size_t n) {
    return std::vector<std::string>(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
}

}  // namespace

TEST_F(ConnectTest, GridConnectRunsTheSequenceAndStartsTheSubStream) {
    const int rtsp = closedLocalPort();
    SimCamera cam(simOptions(rtsp));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port()));

    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());

    EXPECT_EQ(firstN(cam.operations(), 4),
              (std::vector<std::string>{"GetSystemDateAndTime", "GetDeviceInformation", "GetProfiles", "GetStreamUri"}));
    for (const auto& e : cam.log()) {
        if (e["op"] != "GetSystemDateAndTime" && e["auth"] != "unknown operation") {
            EXPECT_EQ(e["auth"], "ok") << e;
        }
    }
    EXPECT_EQ(firstN(statuses(), 3), (std::vector<std::string>{"ONVIF: querying profiles...",
                                                                "ONVIF: resolving stream URI...", "Opening stream..."}));
    EXPECT_EQ(RecordingBridge::instance().profiles(camera_),
              (std::vector<std::string>{"MainStream", "SubStream", "ThirdStream"}));
    const std::string cam_tag = "camera " + std::to_string(camera_) + ": ";
    const std::string where = "127.0.0.1:" + std::to_string(rtsp);
    EXPECT_TRUE(anyLogContains("[core] onvif getProfiles: http://127.0.0.1:" + std::to_string(cam.port()) +
                               "/onvif/device_service"));
    EXPECT_TRUE(anyLogContains("[onvif] " + cam_tag + "identity: Simcam SC-100 fw=1.0.0 hw=HW1 sn=SN0001"));
    EXPECT_TRUE(anyLogContains("[core] " + cam_tag + "got 3 profiles"));
    EXPECT_TRUE(anyLogContains("[core] " + cam_tag + "using profile 1 (SubStream) focus=false"));
    EXPECT_TRUE(anyLogContains("[core] " + cam_tag + "stream URI host mismatch; camera advertised rtsp://192.168.1.10:" +
                               std::to_string(rtsp) + "/stream/Profile_2"));
    EXPECT_TRUE(anyLogContains("[core] " + cam_tag + "starting engine: rtsp://" + where + "/stream/Profile_2"));
    EXPECT_TRUE(anyLogContains("[core] " + cam_tag + "engine started"));
    EXPECT_EQ(engineUrl(), "rtsp://admin:secret@" + where + "/stream/Profile_2");
    EXPECT_FALSE(anyLogContains("secret"));
    {
        MutexLock guard(object_->lock);
        EXPECT_EQ(object_->chosen_profile, 1u);
        ASSERT_EQ(object_->profiles.size(), 3u);
        EXPECT_EQ(object_->profiles[0].video_source_token, "VideoSource_1");
        EXPECT_TRUE(object_->profiles[0].has_ptz);
        EXPECT_TRUE(object_->record_copy_valid);
    }
}

TEST_F(ConnectTest, FocusViewStreamsTheMainProfileWithEncodedCredentials) {
    const int rtsp = closedLocalPort();
    SimCamera cam(simOptions(rtsp, {"--user", "op@x:1", "--password", "p w!~&"}));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port(), "op@x:1", "p w!~&"));
    object_->focus_view = true;
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
    EXPECT_TRUE(anyLogContains("using profile 0 (MainStream) focus=true"));
    EXPECT_EQ(engineUrl(), "rtsp://op%40x%3A1:p%20w!~&@127.0.0.1:" + std::to_string(rtsp) + "/stream/Profile_1");
    EXPECT_FALSE(anyLogContains("p w!~&"));
}

TEST_F(ConnectTest, AdvertisedCredentialsNeverReachLogsOrTheEngine) {
    const int rtsp = closedLocalPort();
    SimCamera cam({"--stream-uri", "rtsp://leakuser:leakpass@127.0.0.1:" + std::to_string(rtsp) + "/s?x=1&y=2"});
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port()));
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
    EXPECT_EQ(engineUrl(), "rtsp://admin:secret@127.0.0.1:" + std::to_string(rtsp) + "/s?x=1&y=2");
    EXPECT_FALSE(anyLogContains("leak"));
    EXPECT_FALSE(anyLogContains("host mismatch"));
    for (const auto& st : statuses()) EXPECT_EQ(st.find("leak"), std::string::npos) << st;
}

TEST_F(ConnectTest, OnlyRtspAddressesAreAccepted) {
    struct Case {
        const char* advertised;
        const char* log;
    } cases[] = {
        {"http://192.168.1.10/video.mjpg", "stream URI scheme \"http\" is not rtsp or rtsps"},
        {"file:///etc/passwd", "stream URI scheme \"file\" is not rtsp or rtsps"},
        {"just-a-path/stream", "stream URI has no scheme"},
    };
    for (const Case& c : cases) {
        RecordingBridge::instance().reset();
        SimCamera cam({"--stream-uri", c.advertised});
        ASSERT_TRUE(cam.ready());
        addCameraWith(simRecord(cam.port()));
        Status s = connectCamera(object_, camera_);
        ASSERT_FALSE(s.ok()) << c.advertised;
        EXPECT_EQ(s.error(), CoreError::NoStreamUri) << c.advertised;
        EXPECT_TRUE(anyLogContains(c.log)) << c.advertised;
        EXPECT_FALSE(anyLogContains("starting engine")) << c.advertised;
    }
}

TEST_F(ConnectTest, SkewedCameraClockIsMeasuredAndEveryRequestPasses) {
    SimCamera cam(simOptions(closedLocalPort(), {"--clock-offset", "-7200", "--created-tolerance", "3"}));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port()));
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
    EXPECT_TRUE(anyLogContains(": camera clock offset -7"));
    EXPECT_TRUE(anyLogContains("s; skewing WSSE timestamps"));
    for (const auto& e : cam.log()) {
        if (e["signed"] == true && e["auth"] != "unknown operation") {
            EXPECT_EQ(e["auth"], "ok") << e;
        }
    }
}

TEST_F(ConnectTest, ModelDatabaseMatchChoosesTheDahuaBackend) {
    SimCamera cam(simOptions(closedLocalPort(), {"--manufacturer", "Amcrest", "--model", "IP5M-1190W"}));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port()));
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
    const std::string tag = "camera " + std::to_string(camera_) + ": ";
    EXPECT_TRUE(anyLogContains("[ptz] " + tag + "model database match: Amcrest IP5M-1190W"));
    EXPECT_TRUE(anyLogContains("[ptz] " + tag + "model database suggests the dahua backend"));
    MutexLock guard(object_->lock);
    EXPECT_EQ(object_->ptz_protocol, 2);
}

TEST_F(ConnectTest, ModelCalibrationFillsUnsetValues) {
    SimCamera cam(simOptions(closedLocalPort(), {"--manufacturer", "AMCREST", "--model", "IP4M-1083EW"}));
    ASSERT_TRUE(cam.ready());
    CameraRecord r = simRecord(cam.port());
    r.az_pan_span = 0.25f;
    r.ptz_protocol = 1;
    addCameraWith(r);
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
    EXPECT_TRUE(anyLogContains("model database match: Amcrest IP4M-1083E"));
    EXPECT_FALSE(anyLogContains("model database suggests"));
    {
        MutexLock guard(object_->lock);
        EXPECT_EQ(object_->ptz_protocol, 1);
    }
    MutexLock guard(object_->control.lock);
    EXPECT_FLOAT_EQ(object_->control.az_pan_span, 0.25f);
    EXPECT_FLOAT_EQ(object_->control.az_tilt_span, 0.32f);
    EXPECT_FLOAT_EQ(object_->control.az_zoom_min, 0.0f);
    EXPECT_FLOAT_EQ(object_->control.az_zoom_max, 32.0f);
}

TEST_F(ConnectTest, DeviceInformationFaultIsNotFatal) {
    SimCamera cam(simOptions(closedLocalPort()));
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetDeviceInformation"}, {"mode", "fault500"}}));
    addCameraWith(simRecord(cam.port()));
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
    EXPECT_FALSE(anyLogContains("identity:"));
    EXPECT_TRUE(anyLogContains("engine started"));
}

TEST_F(ConnectTest, RefusedLoginEndsTheAttemptAfterOneSignedRequest) {
    SimCamera cam(simOptions(closedLocalPort()));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port(), "admin", "wrong"));
    Status s = connectCamera(object_, camera_);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), CoreError::NotAuthorized);
    int signed_requests = 0;
    for (const auto& e : cam.log()) signed_requests += e["signed"].get<bool>() ? 1 : 0;
    EXPECT_EQ(signed_requests, 1);  // a camera counting failed logins sees one per attempt
    EXPECT_EQ(cam.operations(), (std::vector<std::string>{"GetSystemDateAndTime", "GetDeviceInformation"}));
    EXPECT_FALSE(anyLogContains("wrong"));
}

TEST_F(ConnectTest, Ipv6HostReachesEveryService) {
    const int rtsp = closedLocalPort();
    for (const char* host : {"::1", "[::1]"}) {
        SimCamera cam(simOptions(rtsp, {"--host", "::1"}));
        if (!cam.ready()) GTEST_SKIP() << "no IPv6 loopback here";
        CameraRecord r = simRecord(cam.port());
        std::snprintf(r.host, sizeof r.host, "%s", host);
        addCameraWith(r);
        Status s = connectCamera(object_, camera_);
        ASSERT_TRUE(s.ok()) << host << ": " << coreErrorName(s.error());
        EXPECT_EQ(engineUrl(), "rtsp://admin:secret@[::1]:" + std::to_string(rtsp) + "/stream/Profile_2") << host;
        std::set<std::string> answered;
        for (const auto& e : cam.log()) {
            if (e["auth"] == "ok") answered.insert(e["op"].get<std::string>());
        }
        for (const char* op : {"GetProfiles", "GetStreamUri", "GetConfigurations", "GetNode", "GetImagingSettings"}) {
            EXPECT_TRUE(answered.count(op)) << host << ": " << op;
        }
        EXPECT_TRUE(anyLogContains("[core] onvif getProfiles: http://[::1]:" + std::to_string(cam.port()) +
                                   "/onvif/device_service"));
        RecordingBridge::instance().reset();
    }
}

TEST_F(ConnectTest, SameProfileWhileStreamingIsLeftAlone) {
    SimCamera cam(simOptions(closedLocalPort()));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port()));
    ASSERT_TRUE(connectCamera(object_, camera_).ok());
    ASSERT_TRUE(isStreaming(object_->current.load()));
    RecordingBridge::instance().reset();
    RecordingBridge::instance().editState([&](StateSnapshot& st) {
        st.cameras[camera_] = simRecord(cam.port());
        st.camera_count = camera_ + 1;
    });
    {
        MutexLock guard(object_->lock);
        object_->keep_stream = true;
    }
    ASSERT_TRUE(connectCamera(object_, camera_).ok());
    EXPECT_TRUE(anyLogContains("profile 1 already streaming; nothing to switch"));
    EXPECT_FALSE(anyLogContains("starting engine"));
    for (const auto& st : statuses()) EXPECT_EQ(st.rfind("ONVIF:", 0), std::string::npos) << st;
}

namespace {

// The Body element of a signed envelope (what follows the Header).
std::string bodyOf(const std::string& envelope) {
    std::size_t at = envelope.find("</s:Header>");
    if (at == std::string::npos) return {};
    std::string rest = envelope.substr(at + 11);
    const std::string close = "</s:Envelope>";
    if (rest.size() < close.size() || rest.compare(rest.size() - close.size(), close.size(), close) != 0) return {};
    return rest.substr(0, rest.size() - close.size());
}

}  // namespace

TEST_F(ConnectTest, RequestsCarryTheExactEnvelopes) {
    SimCamera cam(simOptions(closedLocalPort(), {"--profiles", "Main,Sub"}));
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port()));
    ASSERT_TRUE(connectCamera(object_, camera_).ok());
    auto log = cam.log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0]["body"], std::string(GET_SYSTEM_DATE_AND_TIME_ENVELOPE));
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<s:Header><Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>admin</Username>";
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(log[i]["body"].get<std::string>().rfind(head, 0), 0u) << log[i]["body"];
    }
    EXPECT_EQ(bodyOf(log[1]["body"]),
              "<s:Body><tds:GetDeviceInformation xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body>");
    EXPECT_EQ(bodyOf(log[2]["body"]),
              "<s:Body><trt:GetProfiles xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"/></s:Body>");
    EXPECT_EQ(bodyOf(log[3]["body"]),
              "<s:Body><trt:GetStreamUri xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"><trt:StreamSetup>"
              "<tt:Stream xmlns:tt=\"http://www.onvif.org/ver10/schema\">RTP-Unicast</tt:Stream>"
              "<tt:Transport xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tt:Protocol>RTSP</tt:Protocol>"
              "</tt:Transport></trt:StreamSetup><trt:ProfileToken>Profile_2</trt:ProfileToken>"
              "</trt:GetStreamUri></s:Body>");
    // Every signed request has its own nonce.
    std::set<std::string> nonces;
    for (const auto& e : log) {
        const std::string b = e["body"];
        std::size_t n = b.find("#Base64Binary\">");
        if (n != std::string::npos) {
            EXPECT_TRUE(nonces.insert(b.substr(n, 40)).second);
        }
    }
}
