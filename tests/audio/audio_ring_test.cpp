// The per-camera ring: the newest 12000 frames, oldest first.
#include "gui/audio/audio_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Frames numbered from `first`, both channels carrying the number.
std::vector<float> numbered(int first, int n) {
    std::vector<float> v;
    // Interleaved stereo: frame i sits at v[2i] and v[2i+1], so either channel reads back the
    // frame's number.
    for (int i = 0; i < n; ++i) v.insert(v.end(), {static_cast<float>(first + i), static_cast<float>(first + i)});
    return v;
}
}  // namespace

TEST(AudioRing, KeepsTheNewestFramesInOrder) {
    struct Row {
        const char* name;
        std::vector<int> pushes;  // sizes, numbered on from 0
        int wantFirst, wantCount;
    };
    // The last row pushes 25000 numbered frames in all, so the newest 12000 run from 13000 through
    // 24999.
    for (const Row& r : {Row{"one push of 20000 keeps its last 12000", {20000}, 8000, 12000},
                         Row{"11000 then 2000 drop the 1000 oldest", {11000, 2000}, 1000, 12000},
                         Row{"under the size keeps all", {3000, 4000}, 0, 7000},
                         Row{"wraps around the end", {11000, 2000, 5000, 7000}, 13000, 12000}}) {
        SCOPED_TRACE(r.name);
        AudioRing ring;
        int next = 0;
        for (int n : r.pushes) {
            std::vector<float> v = numbered(next, n);
            ring.push(v.data(), n);
            next += n;
        }
        ASSERT_EQ(ring.count, static_cast<uint64_t>(r.wantCount));
        std::vector<float> out(static_cast<size_t>(r.wantCount + 10) * 2, -1.0f);
        // Asking for ten more frames than are held checks that take returns only the held count
        // and leaves the ring empty.
        ASSERT_EQ(ring.take(out.data(), r.wantCount + 10), r.wantCount);
        // Odd indices are the second channel, so this also checks that the two samples of a frame
        // stay together.
        for (int i = 0; i < r.wantCount; ++i) ASSERT_EQ(out[2 * static_cast<size_t>(i) + 1], r.wantFirst + i) << i;
        EXPECT_EQ(ring.count, 0u);
    }
}

TEST(AudioRing, TakesInPiecesAcrossTheEnd) {
    AudioRing ring;
    std::vector<float> v = numbered(0, 11000);
    ring.push(v.data(), 11000);
    std::vector<float> out(20000);
    // 1000 frames (10000 to 10999) are left when 5000 more arrive, so the next take of 6000 yields
    // 10000 through 15999 across the 12000-frame end.
    ASSERT_EQ(ring.take(out.data(), 10000), 10000);
    v = numbered(11000, 5000);
    ring.push(v.data(), 5000);
    ASSERT_EQ(ring.take(out.data(), 6000), 6000);
    for (int i = 0; i < 6000; ++i) ASSERT_EQ(out[2 * static_cast<size_t>(i)], 10000 + i);
    ring.clear();
    EXPECT_EQ(ring.take(out.data(), 10), 0);
}

TEST(AudioRing, PlayingResumesOnlyWithAHundredMillisecondsBuffered) {
    AudioRing ring;
    std::vector<float> v = numbered(0, 4000);
    std::vector<float> out(20000);
    ring.push(v.data(), 4000);
    // 4000 frames is under 100 ms at 48 kHz (4800 frames), so play hands over nothing yet.
    EXPECT_EQ(ring.play(out.data(), 100), 0) << "refilling";
    ring.push(v.data(), 800);
    // 4800 frames now reach the 100 ms mark, so play gives what is asked.
    EXPECT_EQ(ring.play(out.data(), 100), 100);
    EXPECT_EQ(ring.play(out.data(), 4000), 4000) << "flowing until it runs dry";
    // 4800 less the 4100 already played leaves 700, so the request for 1000 comes back short.
    EXPECT_EQ(ring.play(out.data(), 1000), 700);
    ring.push(v.data(), 4000);
    EXPECT_EQ(ring.play(out.data(), 100), 0) << "ran dry: refilling again";
    ring.push(v.data(), 4000);
    ring.clear();
    ring.push(v.data(), 4000);
    // A clear sends the ring back to refilling, so 4000 frames after it are again short of 4800.
    EXPECT_EQ(ring.play(out.data(), 100), 0) << "a cleared ring refills too";
}
