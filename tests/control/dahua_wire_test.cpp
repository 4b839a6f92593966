/*
 * Checks the Dahua RPC2 pieces that need no network: request bodies, the login digest chain, reply
 * parsing, PTZ direction codes and speed scaling, and how a false result is reported. Expected
 * strings are compared byte for byte, so any change in key order, spacing or escaping fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/control/dahua_ptz.h"
#include "core/control/dahua_session.h"
#include "tests/support/recording_bridge.h"

// The challenge login sends an empty password, and the answer adds authorityType. Quotes in the
// session id and user name are escaped with a backslash.
TEST(DahuaWire, LoginBodies) {
    EXPECT_EQ(dahuaRequestBody("global.login", dahuaChallengeParams("admin"), std::nullopt, 1),
              "{\"method\":\"global.login\",\"params\":{\"userName\":\"admin\",\"password\":\"\",\"clientType\":"
              "\"Web3.0\",\"loginType\":\"Direct\"},\"id\":1}");
    EXPECT_EQ(dahuaRequestBody("global.logout", "null", std::string("S\"1"), 7),
              "{\"method\":\"global.logout\",\"params\":null,\"session\":\"S\\\"1\",\"id\":7}");
    EXPECT_EQ(dahuaAnswerParams("a\"b", "D"),
              "{\"userName\":\"a\\\"b\",\"password\":\"D\",\"clientType\":\"Web3.0\",\"loginType\":\"Direct\","
              "\"authorityType\":\"Default\"}");
}

// The result of one dahuaDigest call feeds the third argument of the next, as ha1 does below;
// outputs are uppercase hex.
TEST(DahuaWire, DigestChain) {
    EXPECT_EQ(dahuaDigest("a", "b", "c"), "02CC8F08398A4F3113B554E8105EBE4C");
    EXPECT_EQ(dahuaDigest("", "", ""), "4501C091B0366D76EA3218B6CFDD8097");
    std::string ha1 = dahuaDigest("admin", "Login to 123", "secret");
    EXPECT_EQ(ha1, "3DE76FC188533D8BF1A274D3DF3B9287");
    EXPECT_EQ(dahuaDigest("admin", "N0nce", ha1), "05B583534F34796F52B35BF4BAB8D63A");
}

// Missing or odd fields fall back to defaults rather than failing: an empty object gives result
// false, and a session id of 1.5 is left unset. Only a non-object or text that is not JSON is
// MalformedResponse.
TEST(DahuaWire, ReplyParsing) {
    auto r = parseDahuaReply(
        "{\"result\":false,\"session\":\"abc\",\"params\":{\"realm\":\"R\",\"random\":\"N\",\"encryption\":\"Default\"}}");
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->result);
    EXPECT_EQ(*r->session, "abc");
    EXPECT_EQ(*r->realm, "R");
    EXPECT_EQ(*r->encryption, "Default");
    // Older firmware writes the session id as a number; it goes back as one.
    auto numeric = parseDahuaReply("{\"result\":true,\"session\":12,\"params\":{\"keepAliveInterval\":20}}");
    ASSERT_TRUE(numeric.ok());
    EXPECT_TRUE(numeric->result);
    EXPECT_EQ(numeric->session, "12");
    EXPECT_TRUE(numeric->session_is_number);
    EXPECT_EQ(numeric->keep_alive_interval, 20);
    // The trailing true writes the session id unquoted, matching a numeric id from the reply.
    EXPECT_EQ(dahuaRequestBody("global.keepAlive", "null", std::string("12"), 3, true),
              "{\"method\":\"global.keepAlive\",\"params\":null,\"session\":12,\"id\":3}");
    auto invalid = parseDahuaReply("{\"result\":false,\"error\":{\"code\":287637505,\"message\":\"x\"},\"session\":\"a\"}");
    ASSERT_TRUE(invalid.ok());
    EXPECT_EQ(invalid->error_code, DAHUA_INVALID_SESSION);
    EXPECT_FALSE(invalid->session_is_number);
    auto odd = parseDahuaReply("{\"result\":true,\"session\":1.5}");
    ASSERT_TRUE(odd.ok());
    EXPECT_FALSE(odd->session.has_value());
    EXPECT_EQ(parseDahuaReply("[1]").error(), CoreError::MalformedResponse);
    EXPECT_EQ(parseDahuaReply("not json").error(), CoreError::MalformedResponse);
    auto noResult = parseDahuaReply("{}");
    ASSERT_TRUE(noResult.ok());
    EXPECT_FALSE(noResult->result);
}

// Speeds map the magnitude onto 1 to 8: 0.5 gives 5, 0.07 gives 1, -1 and 3 clamp to 8, and NaN
// gives 1. A zero or NaN axis has no direction code.
TEST(DahuaWire, PtzParamsCodesAndSpeeds) {
    EXPECT_EQ(dahuaPtzParams("ZoomWide", 3, 3), "{\"code\":\"ZoomWide\",\"arg1\":3,\"arg2\":3,\"arg3\":0,\"arg4\":0}");
    EXPECT_EQ(dahuaSpeed(0.5f), 5);
    // Single codes carry the speed in arg1 and arg2; diagonals the tilt speed
    // in arg1 and the pan speed in arg2.
    struct Case {
        const char* pan;
        const char* tilt;
        const char* code;
        int arg1, arg2;
    };
    const Case cases[] = {{"Left", nullptr, "Left", 3, 3},        {nullptr, "Down", "Down", 7, 7},
                          {"Left", "Up", "LeftUp", 7, 3},         {"Right", "Up", "RightUp", 7, 3},
                          {"Left", "Down", "LeftDown", 7, 3},     {"Right", "Down", "RightDown", 7, 3},
                          {nullptr, nullptr, nullptr, 0, 0}};
    for (const Case& c : cases) {
        // Pan speed 3 and tilt speed 7 differ so the table can tell which one lands in arg1; with
        // neither axis the code is null.
        DahuaDirection d = dahuaPanTiltDirection(c.pan, 3, c.tilt, 7);
        if (!c.code) {
            EXPECT_EQ(d.code, nullptr);
            continue;
        }
        ASSERT_NE(d.code, nullptr);
        EXPECT_STREQ(d.code, c.code);
        EXPECT_EQ(d.arg1, c.arg1) << c.code;
        EXPECT_EQ(d.arg2, c.arg2) << c.code;
    }
    EXPECT_EQ(dahuaSpeed(0.07f), 1);
    EXPECT_EQ(dahuaSpeed(-1), 8);
    EXPECT_EQ(dahuaSpeed(3), 8);
    EXPECT_EQ(dahuaSpeed(NAN), 1);
    EXPECT_STREQ(dahuaDirectionCode(DahuaAxis::pan, 0.2f), "Right");
    EXPECT_STREQ(dahuaDirectionCode(DahuaAxis::pan, -0.2f), "Left");
    EXPECT_STREQ(dahuaDirectionCode(DahuaAxis::tilt, -1), "Down");
    EXPECT_STREQ(dahuaDirectionCode(DahuaAxis::zoom, 1), "ZoomTele");
    EXPECT_EQ(dahuaDirectionCode(DahuaAxis::zoom, 0), nullptr);
    EXPECT_EQ(dahuaDirectionCode(DahuaAxis::tilt, NAN), nullptr);
}

// A false result becomes RpcFailed and a log line naming the method.
TEST(DahuaWire, FalseResultIsLogged) {
    RecordingBridge::instance().reset();
    EXPECT_TRUE(logDahuaResult(true, "ptz.stop").ok());
    Status s = logDahuaResult(false, "ptz.stop");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), CoreError::RpcFailed);
    EXPECT_TRUE(RecordingBridge::instance().hasLog("[dahua] ptz.stop failed"));
}
