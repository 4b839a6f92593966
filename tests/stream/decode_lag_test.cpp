// How much of each GOP a stream decodes when its decoder falls behind. The
// rule is run against a simulated camera and decoder: packets arrive in real
// time into a socket, the stream thread reads the next one when it is done
// with the last, and each decoded frame costs it some wall time. Judged by
// what the cell would get: frames per second, how old a packet is when it is
// read, and whether any decoded frame follows a skipped one in its GOP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/connection/decode_lag.h"

namespace {

constexpr int64_t FRAME_MS = 40;  // 25 frames/s

struct Camera {
    int gop = 50;               // frames per GOP (a key frame every 2 s)
    bool timed = true;          // packets carry time stamps
    double clockRate = 1.0;     // media ms per wall ms: under 1, the camera's clock runs slow
    int64_t burstMs = 0;        // packets of the first burstMs arrive all at once (the probe's buffer)
    int slices = 1;             // packets per picture, all with the picture's time stamp
    uint32_t shedKeep = DECODE_KEEP_ALL;  // pictures after each key frame the cell can show
};

// Wall ms one decode costs at wall time t.
using DecodeCost = std::function<int64_t(int64_t t)>;

DecodeCost constant(int64_t ms) {
    return [ms](int64_t) { return ms; };
}

// A quiet machine for the first 5 s (the GOP's length is learnt), then ms.
DecodeCost loadedFrom5s(int64_t ms) {
    return [ms](int64_t t) { return t < 5000 ? int64_t{10} : ms; };
}

struct Outcome {
    double decodedPerSecond = 0;   // over the measured span
    int64_t oldestReadMs = 0;      // the longest a decoded packet waited in the socket, measured span
    uint64_t skipped = 0;          // packets left out, whole run
    uint64_t skippedMeasured = 0;  // packets left out in the measured span
    bool keysAllDecoded = true;
    bool brokenReference = false;  // a frame decoded after one of its GOP was skipped
    uint32_t keepAtEnd = 0;
    uint64_t ruleSkipped = 0;      // the rule's own count of pictures left out
};

// Plays `seconds` of the camera; measures from `measureFromS`.
Outcome play(const Camera& cam, const DecodeCost& cost, int seconds, int measureFromS = 0,
             int64_t stallAtMs = -1, int64_t stallMs = 0) {
    DecodeLag lag;
    lag.shedKeep = cam.shedKeep;
    Outcome out;
    int64_t t = 0;  // the stream thread's wall clock
    bool skippedInGop = false;
    uint64_t decodedMeasured = 0;
    const int frames = seconds * 25;
    for (int i = 0; i < frames; ++i) {
        const int64_t mediaMs = i * FRAME_MS;
        int64_t arrival = static_cast<int64_t>(static_cast<double>(mediaMs) / cam.clockRate);
        if (arrival < cam.burstMs) arrival = cam.burstMs;
        const bool key = i % cam.gop == 0;
        if (key) skippedInGop = false;
        const bool measured = arrival >= measureFromS * 1000;
        bool pictureDecoded = false, pictureSkipped = false;
        for (int slice = 0; slice < cam.slices; ++slice) {
            if (stallAtMs >= 0 && t >= stallAtMs && t < stallAtMs + stallMs) t = stallAtMs + stallMs;
            t = std::max(t, arrival);
            const LagAction action = nextLagAction(lag, {t, cam.timed, mediaMs, key});
            if (action != LagAction::Decode) {
                pictureSkipped = true;
                continue;
            }
            if (skippedInGop) out.brokenReference = true;
            if (measured && !pictureDecoded) out.oldestReadMs = std::max(out.oldestReadMs, t - arrival);
            pictureDecoded = true;
            t += cost(t) / cam.slices;
        }
        if (pictureDecoded && pictureSkipped) out.brokenReference = true;  // decoded in part
        if (pictureSkipped) {
            ++out.skipped;
            if (measured) ++out.skippedMeasured;
            skippedInGop = true;
            if (key) out.keysAllDecoded = false;
        }
        if (pictureDecoded && measured) ++decodedMeasured;
    }
    out.decodedPerSecond = static_cast<double>(decodedMeasured) / (seconds - measureFromS);
    out.keepAtEnd = lag.keep;
    out.ruleSkipped = lag.skipped;
    return out;
}

TEST(DecodeLagTest, KeepsUpWhereItCanAndSkipsOnlyGopTails) {
    struct Case {
        const char* name;
        Camera cam;
        int64_t decodeMs;
        double minPerSecond;  // frames decoded per second, once settled
        int64_t maxOldestMs;  // the longest a decoded packet waited, once settled
    };
    // decodeMs against 40 ms a frame: 60 leaves 2/3 of the frames, 300 under
    // 4 frames/s, 1500 not even every key frame on time.
    // Against 40 ms a frame: at 60 ms the decoder manages two thirds of the
    // frames, but a frame n after its key is read n x 20 ms late, so the lag
    // bound leaves about 25 per GOP; at 300 ms the key and one more; at
    // 1500 ms the key frame alone.
    const Case cases[] = {
        {"decoder keeps up: everything, nothing late", {}, 10, 25.0, 0},
        {"two thirds of the time: most of each GOP, reads stay fresh", {}, 60, 10.0, 600},
        {"a 4 s GOP: the same per GOP, reads stay fresh", {100, true, 1.0, 0}, 60, 5.0, 600},
        {"pictures in three slices: whole pictures only", {50, true, 1.0, 0, 3}, 60, 10.0, 600},
        {"heavy overload: still a frame a second", {}, 300, 1.0, 600},
        {"key frames alone take most of the time: key frames only, fresh", {}, 1500, 0.5, 600},
    };
    for (const Case& c : cases) {
        const Outcome o = play(c.cam, loadedFrom5s(c.decodeMs), 120, 30);
        EXPECT_GE(o.decodedPerSecond, c.minPerSecond) << c.name;
        EXPECT_LE(o.oldestReadMs, c.maxOldestMs) << c.name;
        EXPECT_TRUE(o.keysAllDecoded) << c.name;
        EXPECT_FALSE(o.brokenReference) << c.name;
        EXPECT_EQ(o.ruleSkipped, o.skipped) << c.name;
    }
}

TEST(DecodeLagTest, MeasuresLagNotClocks) {
    struct Case {
        const char* name;
        Camera cam;
        int64_t decodeMs;
    };
    const Case cases[] = {
        // 0.1 % slow: the offset grows by 36 s an hour; that is not lag.
        {"camera clock drifting slow", {50, true, 0.999, 0}, 30},
        {"camera clock drifting fast", {50, true, 1.001, 0}, 30},
        // The probe's buffer of old packets is read at once at the start.
        {"start-up burst of buffered packets", {50, true, 1.0, 3000}, 10},
    };
    for (const Case& c : cases) {
        const Outcome o = play(c.cam, constant(c.decodeMs), 600);
        EXPECT_EQ(o.skipped, 0u) << c.name;
        EXPECT_EQ(o.keepAtEnd, DECODE_KEEP_ALL) << c.name;
    }
}

TEST(DecodeLagTest, NeverCutsWhatItCannotJudge) {
    struct Case {
        const char* name;
        Camera cam;
    };
    const Case cases[] = {
        {"no time stamps: nothing measured", {50, false, 1.0, 0}},
        // Key frames 6 s and 12 s apart: a cut would freeze the cell for seconds.
        {"GOP longer than key frames only allows", {150, true, 1.0, 0}},
        {"a 12 s GOP", {300, true, 1.0, 0}},
        {"no key frame at all", {1 << 30, true, 1.0, 0}},
    };
    for (const Case& c : cases) {
        const Outcome o = play(c.cam, constant(60), 120);
        EXPECT_EQ(o.skipped, 0u) << c.name;
        EXPECT_DOUBLE_EQ(o.decodedPerSecond, 25.0) << c.name;
    }
}

TEST(DecodeLagTest, AShortStallCutsOneGopAndRecovers) {
    // The thread gets no CPU for 1.5 s mid-GOP at 20.5 s: the GOP under way is cut to
    // catch up, and within a few GOPs every frame is decoded again.
    const Outcome o = play({}, constant(10), 60, 40, 20500, 1500);
    EXPECT_GT(o.skipped, 0u);
    EXPECT_EQ(o.skippedMeasured, 0u);
    EXPECT_EQ(o.keepAtEnd, DECODE_KEEP_ALL);
    EXPECT_FALSE(o.brokenReference);
}

TEST(DecodeLagTest, StepsBackUpWhenTheMachineFreesUp) {
    // 60 s overloaded, then a quiet machine: back to every frame.
    const DecodeCost cost = [](int64_t t) { return t < 60000 ? int64_t{60} : int64_t{10}; };
    const Outcome o = play({}, cost, 150, 110);
    EXPECT_GT(o.skipped, 0u);
    EXPECT_EQ(o.skippedMeasured, 0u);
    EXPECT_EQ(o.keepAtEnd, DECODE_KEEP_ALL);
    EXPECT_DOUBLE_EQ(o.decodedPerSecond, 25.0);
}

// A cell that shows only part of what comes: each GOP decodes its key frame and
// the pictures the cell can show, then waits for the next key frame; that is
// no lag, so the lag's own `keep` stays whole.
TEST(DecodeLagTest, WhatTheCellShowsCutsGopsWithoutCountingAsLag) {
    Camera cam;
    cam.shedKeep = 9;
    const Outcome o = play(cam, constant(10), 60, 10);
    EXPECT_NEAR(o.decodedPerSecond, 5.0, 0.3);  // 10 of every 2 s GOP
    EXPECT_TRUE(o.keysAllDecoded);
    EXPECT_FALSE(o.brokenReference);
    EXPECT_EQ(o.keepAtEnd, DECODE_KEEP_ALL);
    EXPECT_EQ(o.ruleSkipped, o.skipped);
}

}  // namespace
