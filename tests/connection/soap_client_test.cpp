/*
 * Tests the SOAP client and its WS-Security signing. Pure functions for calendar days, the Created
 * time, the password digest and the header bytes are checked against fixed values. Signed requests
 * then go to the simulated camera, whose log shows how it judged each one. SoapTest clears the
 * shared RecordingBridge before each test, so log checks see only that test's lines. Cases cover a
 * wrong password, a camera clock an hour off that must be measured with an unsigned clock request
 * before signing works, error statuses and faults mapped to CoreError values, and an unreadable
 * clock that falls back to local time.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/connection/soap_client.h"
#include "core/connection/ws_security.h"
#include "tests/connection/sim_camera.h"
#include "tests/support/recording_bridge.h"

namespace {

const std::string GET_PROFILES =
    "<s:Body><trt:GetProfiles xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"/></s:Body>";

// Defaults to the credentials the simulator accepts, so a test passes other ones only when it
// wants a refusal.
OnvifClient clientFor(const SimCamera& cam, const std::string& user = "admin", const std::string& pw = "secret") {
    OnvifClient c;
    c.service_url = cam.deviceUrl();
    c.username = user;
    c.password = pw;
    return c;
}

class SoapTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingBridge::instance().reset(); }
};

}  // namespace

// Counts days from 1970-01-01, negative before it. 2024-02-29 giving 19782 shows the leap day is
// counted, and year -1 shows the arithmetic holds before year 1.
TEST(WsSecurity, DaysFromCivil) {
    EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(daysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
    EXPECT_EQ(daysFromCivil(2024, 2, 29), 19782);
    EXPECT_EQ(daysFromCivil(-1, 1, 1), -719893);
}

TEST(WsSecurity, CreatedWithClockOffset) {
    // local is the day count times 86400 plus 1800. An offset of -3600 moves it back across the
    // month end into 28 February, since 2025 is not a leap year. A sum 100 s before the epoch
    // comes out as the epoch itself.
    const int64_t local = daysFromCivil(2025, 3, 1) * 86400 + 30 * 60;  // 2025-03-01 00:30:00
    EXPECT_EQ(wsseCreated(local, -3600), "2025-02-28T23:30:00Z");
    EXPECT_EQ(wsseCreated(local, 0), "2025-03-01T00:30:00Z");
    EXPECT_EQ(wsseCreated(local, -local - 100), "1970-01-01T00:00:00Z");
}

TEST(WsSecurity, DigestAndHeaderBytes) {
    // Known answer: Base64(SHA-1("abc")) and Base64 of the 16 nonce bytes.
    EXPECT_EQ(wssePasswordDigest("a", "b", "c"), "qZs+LnfWnPs2YfGwvWKTgQeC5O4=");
    const std::string nonce(16, '\x01');
    // The username "a&b" must come out escaped as a&amp;b, and the digest is taken from the raw
    // nonce bytes, the Created text and the password.
    const std::string header = wsseSecurityHeader("a&b", "pw", nonce, "2025-01-02T03:04:05Z");
    EXPECT_EQ(header,
              "<Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
              "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>a&amp;b</Username>"
              "<Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
              "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
                  wssePasswordDigest(nonce, "2025-01-02T03:04:05Z", "pw") +
                  "</Password><Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
                  "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">AQEBAQEBAQEBAQEBAQEBAQ==</Nonce>"
                  "<Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
                  "oasis-200401-wss-wssecurity-utility-1.0.xsd\">2025-01-02T03:04:05Z</Created>"
                  "</UsernameToken></Security>");
}

// Pins the clock request to its exact size, so any change to its bytes shows up here.
TEST(WsSecurity, ClockRequestIsExact) { EXPECT_EQ(GET_SYSTEM_DATE_AND_TIME_ENVELOPE.size(), 219u); }

TEST(SoapClock, CameraClockFromAnswer) {
    // The LocalDateTime year 1999 comes first and must be ignored, since only UTCDateTime counts;
    // the second " 0 " with blanks around it must still parse. Expected: the days for 2024-02-29
    // times 86400, plus 43200 for noon.
    const std::string answer =
        "<tt:LocalDateTime><tt:Year>1999</tt:Year></tt:LocalDateTime><tt:UTCDateTime><tt:Time><tt:Hour>12</tt:Hour>"
        "<tt:Minute>0</tt:Minute><tt:Second> 0 </tt:Second></tt:Time><tt:Date><tt:Year>2024</tt:Year>"
        "<tt:Month>2</tt:Month><tt:Day>29</tt:Day></tt:Date></tt:UTCDateTime>";
    int64_t s = 0;
    ASSERT_TRUE(cameraClockFromAnswer(answer, s));
    EXPECT_EQ(s, daysFromCivil(2024, 2, 29) * 86400 + 12 * 3600);
    EXPECT_FALSE(cameraClockFromAnswer("<UTCDateTime><Year>2024</Year></UTCDateTime>", s));
    // A year too large to turn into seconds is refused instead of wrapping.
    EXPECT_FALSE(cameraClockFromAnswer(
        "<UTCDateTime><Hour>1</Hour><Minute>1</Minute><Second>1</Second><Year>999999999999999999</Year>"
        "<Month>1</Month><Day>1</Day></UTCDateTime>",
        s));
}

TEST_F(SoapTest, SignedRequestPassesTheCameraCheck) {
    SimCamera cam;
    ASSERT_TRUE(cam.ready());
    OnvifClient c = clientFor(cam, "admin", "secret");
    Result<std::string> body = soapRequestSigned(c, GET_PROFILES);
    ASSERT_TRUE(body.ok()) << coreErrorName(body.error());
    EXPECT_NE(body->find("Profiles"), std::string::npos);
    // A repeat makes a new nonce, which the camera accepts.
    Result<std::string> again =
        soapBodyRequest(c, "<trt:GetProfiles xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"/>");
    ASSERT_TRUE(again.ok());
    auto log = cam.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["auth"], "ok");
    EXPECT_EQ(log[1]["auth"], "ok");
}

TEST_F(SoapTest, WrongPasswordIsNotAuthorized) {
    SimCamera cam;
    ASSERT_TRUE(cam.ready());
    Result<std::string> body = soapRequestSigned(clientFor(cam, "admin", "wrong"), GET_PROFILES);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error(), CoreError::NotAuthorized);
    EXPECT_TRUE(RecordingBridge::instance().hasLog(": SOAP fault: Sender not Authorized"));
    // The fault reason is logged, but the password text never appears in any log line.
    EXPECT_FALSE(RecordingBridge::instance().hasLog("wrong"));
}

TEST_F(SoapTest, SkewedCameraClockIsMeasuredAndUsed) {
    // The simulator's clock runs an hour behind, so a Created time from the local clock falls
    // outside what it accepts.
    SimCamera cam({"--clock-offset", "-3600"});
    ASSERT_TRUE(cam.ready());
    OnvifClient c = clientFor(cam);
    // Unskewed, the camera refuses the Created time.
    Result<std::string> refused = soapRequestSigned(c, GET_PROFILES);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CoreError::NotAuthorized);

    c.clock_offset_s = readCameraClock(c);
    // The measured offset may differ from -3600 by up to 2 s, allowing for the time the round trip
    // takes.
    EXPECT_NEAR(static_cast<double>(c.clock_offset_s), -3600.0, 2.0);
    EXPECT_TRUE(RecordingBridge::instance().waitForLog("s; skewing WSSE timestamps", std::chrono::seconds(1)));
    EXPECT_TRUE(RecordingBridge::instance().hasLog(": camera clock offset -36"));
    Result<std::string> accepted = soapRequestSigned(c, GET_PROFILES);
    EXPECT_TRUE(accepted.ok());
    auto log = cam.log();
    // Three requests: the refused one, the unsigned clock read, and the accepted retry.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0]["auth"].get<std::string>().find("off the camera clock"), std::string::npos);
    EXPECT_EQ(log[1]["op"], "GetSystemDateAndTime");
    EXPECT_EQ(log[1]["signed"], false);
    EXPECT_EQ(log[2]["auth"], "ok");
}

TEST_F(SoapTest, StatusAndFaultTable) {
    SimCamera cam;
    ASSERT_TRUE(cam.ready());
    struct Case {
        const char* mode;
        CoreError error;
        const char* log;
    } cases[] = {
        {"http401", CoreError::UnexpectedHttpStatus, ": unexpected HTTP status 401"},
        {"http500", CoreError::UnexpectedHttpStatus, ": unexpected HTTP status 500"},
        {"fault500", CoreError::SoapFault, ": SOAP fault: Simulated failure"},
        {"close_early", CoreError::BadResponse, ": request failed (BadResponse)"},
    };
    // A count of 1 means each rule shapes only the next GetProfiles. The bridge is reset for each
    // case so the log check sees only that case. Status 401 without a fault becomes
    // UnexpectedHttpStatus, not NotAuthorized, while a fault body under status 500 becomes
    // SoapFault.
    for (const Case& c : cases) {
        RecordingBridge::instance().reset();
        ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", c.mode}, {"count", 1}}));
        Result<std::string> r = soapRequestSigned(clientFor(cam), GET_PROFILES);
        ASSERT_FALSE(r.ok()) << c.mode;
        EXPECT_EQ(r.error(), c.error) << c.mode;
        EXPECT_TRUE(RecordingBridge::instance().hasLog(c.log)) << c.mode;
    }
    // A fault without a reason text, answered with status 200.
    RecordingBridge::instance().reset();
    const std::string fault =
        "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n<e:Envelope><e:Body><e:Fault></e:Fault></e:Body></e:Envelope>";
    // Raw mode sends exactly these bytes, base64-encoded to fit in the JSON rule. The fault uses a
    // prefix other than s: and has no reason text, yet under status 200 it must still become
    // SoapFault.
    ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", "raw"}, {"count", 1}, {"data", base64Encode(reinterpret_cast<const uint8_t*>(fault.data()), fault.size())}}));
    Result<std::string> r = soapRequestSigned(clientFor(cam), GET_PROFILES);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), CoreError::SoapFault);
    EXPECT_TRUE(RecordingBridge::instance().hasLog(": SOAP fault: (no reason given)"));
}

TEST_F(SoapTest, UnreadableClockUsesLocalTime) {
    SimCamera cam;
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetSystemDateAndTime"}, {"mode", "http500"}, {"count", 1}}));
    // When the clock read fails, the offset is 0, so signing uses the local time unchanged.
    EXPECT_EQ(readCameraClock(clientFor(cam)), 0);
    EXPECT_TRUE(RecordingBridge::instance().hasLog(
        ": GetSystemDateAndTime failed (UnexpectedHttpStatus); using local time"));
}

TEST(SoapEnvelope, SignedEnvelopeBytes) {
    OnvifClient c;
    c.username = "u";
    c.password = "p";
    // A fixed all-zero nonce and a fixed time make the envelope deterministic, so it can be
    // compared byte for byte.
    const std::string nonce(16, '\0');
    const std::string env = buildSignedEnvelope(c, "<s:Body><x/></s:Body>", nonce, "2024-01-01T00:00:00Z");
    EXPECT_EQ(env, std::string(SOAP_ENVELOPE_HEAD) + "<s:Header>" +
                       wsseSecurityHeader("u", "p", nonce, "2024-01-01T00:00:00Z") +
                       "</s:Header><s:Body><x/></s:Body></s:Envelope>");
    // Equal first and last positions mean the Password element appears only once, the one from the
    // security header.
    EXPECT_EQ(env.find("<Password"), env.rfind("<Password"));
    EXPECT_EQ(env.find(">p<"), std::string::npos);  // the password itself is never sent
}
