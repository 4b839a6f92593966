// What a stream's decoder may skip, window by window: a rise only under a
// lasting low share of presented frames, key frames only when they would show
// more than the cell does now, a step back after a run of recovered windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connection/decode_shedding.h"

namespace {

// 25 frames/s decoded; a 2 s GOP gives a key frame every other window.
DecodeWindow low(uint32_t presented = 5, uint32_t keys = 1) { return {25, 25 - presented, presented, keys, 1000}; }
DecodeWindow high(uint32_t decoded = 25) { return {decoded, 0, decoded, 1, 1000}; }
DecodeWindow middling() { return {25, 7, 18, 1, 1000}; }  // 72 %: neither low nor high
DecodeWindow empty() { return {0, 0, 0, 0, 1000}; }

struct Case {
    const char* name;
    DecodeLevel start;
    std::vector<DecodeWindow> windows;
    DecodeLevel want;
};

std::vector<DecodeWindow> repeat(const DecodeWindow& w, int n) { return std::vector<DecodeWindow>(n, w); }

std::vector<DecodeWindow> join(std::vector<DecodeWindow> a, const std::vector<DecodeWindow>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DecodeLevel run(DecodeLevel start, const std::vector<DecodeWindow>& windows) {
    DecodeShedding s;
    s.level = start;
    DecodeLevel level = start;
    for (const DecodeWindow& w : windows) level = nextDecodeLevel(s, w);
    EXPECT_EQ(level, s.level);
    return level;
}

TEST(DecodeSheddingTest, LevelsFollowThePresentedShareWithHysteresis) {
    using L = DecodeLevel;
    const Case cases[] = {
        {"quiet machine stays full", L::Full, repeat(high(), 20), L::Full},
        {"sustained low share skips non-reference frames", L::Full, repeat(low(), 3), L::NonRef},
        {"a short dip changes nothing", L::Full, join(repeat(low(), 2), {high()}), L::Full},
        {"dips broken by a middling window do not add up", L::Full,
         join(join(repeat(low(), 2), {middling()}), repeat(low(), 2)), L::Full},
        {"exactly half presented is not low", L::Full, repeat(DecodeWindow{24, 12, 12, 1, 1000}, 10), L::Full},
        {"windows without frames say nothing", L::Full, join(join(repeat(low(), 2), repeat(empty(), 5)), {low()}),
         L::NonRef},
        // 5 shown per window is 5 frames/s: key frames alone (0.5/s) would show less.
        {"low share but more than key frames would show: stays at non-ref", L::NonRef, repeat(low(5), 30),
         L::NonRef},
        {"fewer shown than key frames give: key frames only", L::NonRef,
         repeat(low(0, 1), DECODE_RISE_WINDOWS), L::KeyOnly},
        {"no key frame seen: never key frames only", L::NonRef, repeat(low(0, 0), 30), L::NonRef},
        // One key frame in 5 s: the stream would look stalled between them.
        {"key frames too rare: never key frames only", L::NonRef,
         join(repeat(low(0, 0), 4), {low(0, 1)}), L::NonRef},
        {"never past key frames only", L::KeyOnly, repeat(DecodeWindow{1, 1, 0, 1, 1000}, 30), L::KeyOnly},
        {"full to key only takes two sustained runs", L::Full, repeat(low(0, 1), DECODE_RISE_WINDOWS), L::NonRef},
        {"recovered: one step back", L::NonRef, repeat(high(), DECODE_RECOVER_WINDOWS), L::Full},
        {"not yet recovered", L::NonRef, repeat(high(), DECODE_RECOVER_WINDOWS - 1), L::NonRef},
        {"recovery broken by a middling window starts over", L::NonRef,
         join(join(repeat(high(), 4), {middling()}), repeat(high(), 4)), L::NonRef},
        {"key only steps back one level at a time", L::KeyOnly, repeat(high(1), DECODE_RECOVER_WINDOWS),
         L::NonRef},
        {"key only back to full after two recovered runs", L::KeyOnly,
         repeat(high(1), 2 * DECODE_RECOVER_WINDOWS), L::Full},
        {"key only: gaps between key frames do not break recovery", L::KeyOnly,
         {high(1), empty(), high(1), empty(), high(1), empty(), high(1), empty(), high(1)}, L::NonRef},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.start, c.windows), c.want) << c.name;
}

// The same windows with the last GOP known: 2 s, 49 pictures after its key.
DecodeWindow withGop(DecodeWindow w, int64_t gopMs = 2000) {
    w.gopMs = gopMs;
    w.gopFrames = static_cast<uint32_t>(gopMs / 40 - 1);
    return w;
}

TEST(DecodeSheddingTest, APrefixOfEachGopFollowsWhatTheCellShows) {
    using L = DecodeLevel;
    struct PrefixCase {
        const char* name;
        DecodeLevel start;
        uint32_t startPrefix;
        std::vector<DecodeWindow> windows;
        DecodeLevel want;
        uint32_t wantKeep;  // pictures after each key frame decoded from now on
    };
    const uint32_t all = UINT32_MAX;
    // 5 shown a second with a 2 s GOP: 10 per GOP, a quarter more and one.
    const PrefixCase cases[] = {
        {"low share, short GOP: as much of each GOP as the cell shows", L::NonRef, all,
         repeat(withGop(low(5)), DECODE_RISE_WINDOWS), L::Prefix, 13},
        {"a short dip changes nothing", L::NonRef, all, repeat(withGop(low(5)), DECODE_RISE_WINDOWS - 1), L::NonRef,
         all},
        {"a GOP too long to cut: stays at non-ref", L::NonRef, all, repeat(withGop(low(5), 6000), 30), L::NonRef, all},
        {"just under half shown: 24 a GOP, 31 decoded", L::NonRef, all,
         repeat(withGop(DecodeWindow{25, 13, 12, 1, 1000}), DECODE_RISE_WINDOWS), L::Prefix, 31},
        {"at prefix a lasting low share takes fewer", L::Prefix, 20,
         repeat(withGop(DecodeWindow{11, 7, 4, 1, 1000}), DECODE_RISE_WINDOWS), L::Prefix, 11},
        {"at prefix a lasting low share never takes more", L::Prefix, 6,
         repeat(withGop(DecodeWindow{25, 13, 12, 1, 1000}), DECODE_RISE_WINDOWS), L::Prefix, 6},
        {"fewer shown than key frames give: key frames only", L::Prefix, 6,
         repeat(withGop(low(0, 1)), DECODE_RISE_WINDOWS), L::KeyOnly, 0},
        {"recovered at prefix: twice as many", L::Prefix, 13, repeat(withGop(high(14)), DECODE_PREFIX_GROW_WINDOWS),
         L::Prefix, 26},
        {"not yet recovered", L::Prefix, 13, repeat(withGop(high(14)), DECODE_PREFIX_GROW_WINDOWS - 1), L::Prefix,
         13},
        {"recovery broken by a middling window starts over", L::Prefix, 13,
         {withGop(high(14)), withGop(middling()), withGop(high(14))}, L::Prefix, 13},
        // Cut to a few pictures while the machine was busy: the whole GOP again within seconds.
        {"from two pictures back to non-ref in five short runs", L::Prefix, 2,
         repeat(withGop(high(3)), 5 * DECODE_PREFIX_GROW_WINDOWS), L::NonRef, all},
        {"recovered past the GOP's length: non-ref again", L::Prefix, 25,
         repeat(withGop(high(26)), DECODE_PREFIX_GROW_WINDOWS), L::NonRef, all},
        {"key only recovers to one picture after the key", L::KeyOnly, all,
         repeat(withGop(high(1)), DECODE_RECOVER_WINDOWS), L::Prefix, 1},
        {"back to full in steps", L::KeyOnly, all,
         repeat(withGop(high(1)), 2 * DECODE_RECOVER_WINDOWS + 6 * DECODE_PREFIX_GROW_WINDOWS), L::Full, all},
    };
    for (const PrefixCase& c : cases) {
        DecodeShedding s;
        s.level = c.start;
        s.prefix = c.start == L::Prefix ? c.startPrefix : all;
        for (const DecodeWindow& w : c.windows) nextDecodeLevel(s, w);
        EXPECT_EQ(s.level, c.want) << c.name;
        EXPECT_EQ(decodeKeepOf(s), c.wantKeep) << c.name;
    }
}

}  // namespace
