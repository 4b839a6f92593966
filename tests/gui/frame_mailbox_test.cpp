// The frame mailbox and the deferred present pacing, as the frame clock uses
// them: every frame comes back exactly once, a full slot keeps its newest
// frames, and a frame that comes early is shown later rather than dropped.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gui/frame_mailbox.h"
#include "gui/present_pacing.h"

namespace {
using namespace std::chrono_literals;

std::map<int, int> returned;  // frame id -> times returned (one test thread, or joined writers)
std::mutex returnedMu;

struct Frame {
    int id = 0;
    bool newStream = false;
    const void* owner = nullptr;
    explicit Frame(int i, bool ns = false, const void* from = nullptr) : id(i), newStream(ns), owner(from) {}
    ~Frame() {
        std::lock_guard<std::mutex> lock(returnedMu);
        ++returned[id];
    }
};

class FrameMailboxTest : public ::testing::Test {
protected:
    void SetUp() override { returned.clear(); }
};

TEST_F(FrameMailboxTest, BurstKeepsTheNewestFramesOldestFirstAndReturnsEveryOther) {
    FrameMailboxes<Frame> boxes(4);
    int wakes = 0;
    for (int id = 1; id <= 10; ++id) {
        EXPECT_EQ(boxes.hasRoom(2), id <= FRAME_SLOT_DEPTH) << id;
        FrameMailboxes<Frame>::Put put = boxes.put(2, std::make_unique<Frame>(id));
        wakes += put.wake ? 1 : 0;
        // The pushed-out frame is handed back at once, not when the GUI drains.
        put.replaced.reset();
        EXPECT_EQ(returned.size(), static_cast<size_t>(std::max(0, id - FRAME_SLOT_DEPTH)));
    }
    EXPECT_EQ(wakes, 1);
    boxes.beginDrain();
    EXPECT_EQ(boxes.waitingCount(2), FRAME_SLOT_DEPTH);
    std::vector<std::unique_ptr<Frame>> shown;
    while (std::unique_ptr<Frame> f = boxes.take(2)) shown.push_back(std::move(f));
    ASSERT_EQ(shown.size(), static_cast<size_t>(FRAME_SLOT_DEPTH));
    for (int i = 0; i < FRAME_SLOT_DEPTH; ++i) EXPECT_EQ(shown[static_cast<size_t>(i)]->id, 11 - FRAME_SLOT_DEPTH + i);
    EXPECT_TRUE(boxes.hasRoom(2));
    EXPECT_FALSE(boxes.hasRoom(4));
    EXPECT_EQ(boxes.replacedCount(2), static_cast<uint64_t>(10 - FRAME_SLOT_DEPTH));
    shown.clear();
    for (int id = 1; id <= 10; ++id) EXPECT_EQ(returned[id], 1) << id;
    // After a drain the next frame wakes again.
    EXPECT_TRUE(boxes.put(1, std::make_unique<Frame>(11)).wake);
}

TEST_F(FrameMailboxTest, PushingOutKeepsTheNewStreamMark) {
    FrameMailboxes<Frame> boxes(1);
    for (int id = 1; id <= FRAME_SLOT_DEPTH + 1; ++id) boxes.put(0, std::make_unique<Frame>(id, id == 1));
    std::unique_ptr<Frame> f = boxes.take(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, 2);
    EXPECT_TRUE(f->newStream);
    f = boxes.take(0);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->newStream);
}

TEST_F(FrameMailboxTest, AfterANewStreamFramesOfTheOldStreamGoStraightBack) {
    FrameMailboxes<Frame> boxes(1);
    const int oldStream = 0, newStream = 0;
    boxes.put(0, std::make_unique<Frame>(1, false, &oldStream));
    boxes.put(0, std::make_unique<Frame>(2, true, &newStream));
    for (int id = 3; id <= 5; ++id) {
        FrameMailboxes<Frame>::Put put = boxes.put(0, std::make_unique<Frame>(id, false, &oldStream));
        ASSERT_TRUE(put.replaced);
        EXPECT_EQ(put.replaced->id, id);
    }
    // The old stream's frame put before the change is still shown first.
    std::unique_ptr<Frame> f = boxes.take(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, 1);
    f = boxes.take(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, 2);
    EXPECT_TRUE(f->newStream);
    EXPECT_EQ(boxes.replacedCount(0), 3u);
}

TEST_F(FrameMailboxTest, OutOfRangeCameraComesStraightBack) {
    FrameMailboxes<Frame> boxes(2);
    for (int camera : {-1, 2, 1000}) {
        FrameMailboxes<Frame>::Put put = boxes.put(camera, std::make_unique<Frame>(camera));
        EXPECT_FALSE(put.wake);
        ASSERT_TRUE(put.replaced);
        EXPECT_EQ(put.replaced->id, camera);
    }
}

TEST_F(FrameMailboxTest, ConcurrentWritersReturnEveryFrameOnce) {
    FrameMailboxes<Frame> boxes(4);
    constexpr int PER_WRITER = 2000;
    std::vector<std::thread> writers;
    std::atomic<bool> done{false};
    int taken = 0;
    std::thread gui([&] {
        while (!done.load()) {
            boxes.beginDrain();
            for (int c = 0; c < 4; ++c)
                if (boxes.take(c)) ++taken;
            std::this_thread::yield();
        }
    });
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < PER_WRITER; ++i) boxes.put(w, std::make_unique<Frame>(w * PER_WRITER + i));
        });
    for (std::thread& t : writers) t.join();
    done = true;
    gui.join();
    for (int c = 0; c < 4; ++c)
        while (boxes.take(c)) ++taken;
    ASSERT_EQ(returned.size(), static_cast<size_t>(4 * PER_WRITER));
    for (const auto& [id, count] : returned) EXPECT_EQ(count, 1) << id;
    // Every frame was either taken by the GUI or counted as replaced.
    uint64_t replaced = 0;
    for (int c = 0; c < 4; ++c) replaced += boxes.replacedCount(c);
    EXPECT_EQ(replaced + static_cast<uint64_t>(taken), static_cast<uint64_t>(4 * PER_WRITER));
}

// The frame clock's use of the pacing, with made-up times: frames arrive at
// the given times, ticks come every 16 ms; returns which frame each present
// showed and when.
struct Shown {
    int frame;
    int atMs;
};

std::vector<Shown> simulate(const std::vector<int>& arrivalsMs, int untilMs) {
    FrameMailboxes<Frame> boxes(1);
    PresentPacing pacing;
    std::vector<Shown> shown;
    const PresentClock::time_point zero{};
    size_t next = 0;
    for (int t = 0; t <= untilMs; t += FRAME_TICK_MS) {
        while (next < arrivalsMs.size() && arrivalsMs[next] <= t) {
            boxes.put(0, std::make_unique<Frame>(static_cast<int>(next)));
            ++next;
        }
        const PresentClock::time_point now = zero + std::chrono::milliseconds(t);
        if (!boxes.waiting(0) || !presentDue(pacing, now)) continue;
        std::unique_ptr<Frame> f = boxes.take(0);
        shown.push_back({f->id, t});
        markPresented(pacing, now);
    }
    return shown;
}

TEST_F(FrameMailboxTest, EarlyFrameIsShownAtTheNextAllowedTickNotDropped) {
    struct Case {
        std::vector<int> arrivals;
        std::vector<int> frames;  // frames shown, in order
        std::vector<int> times;   // when
    };
    const std::vector<Case> cases = {
        // Second frame one tick after the first: too early, shown at the next allowed tick.
        {{0, 16}, {0, 1}, {0, 32}},
        // A steady 25 fps source: every frame shown.
        {{0, 40, 80, 120, 160}, {0, 1, 2, 3, 4}, {0, 48, 80, 128, 160}},
        // Two frames decoded within one tick: both shown.
        {{0, 40, 50, 120}, {0, 1, 2, 3}, {0, 48, 80, 128}},
        {{0, 5, 10}, {0, 1, 2}, {0, 32, 64}},
        // A stream thread that waited for the CPU and caught up: the whole
        // burst is shown, one present interval apart.
        {{0, 150, 155, 160, 165}, {0, 1, 2, 3, 4}, {0, 160, 192, 224, 256}},
        // More than a slot holds within one tick: the oldest of them gives way.
        {{0, 2, 4, 6, 8}, {0, 2, 3, 4}, {0, 32, 64, 96}},
    };
    for (const Case& c : cases) {
        returned.clear();
        const std::vector<Shown> shown = simulate(c.arrivals, 400);
        ASSERT_EQ(shown.size(), c.frames.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].frame, c.frames[i]) << i;
            EXPECT_EQ(shown[i].atMs, c.times[i]) << i;
        }
        for (size_t id = 0; id < c.arrivals.size(); ++id) EXPECT_EQ(returned[static_cast<int>(id)], 1) << id;
    }
}

TEST_F(FrameMailboxTest, PresentDueAfterTheInterval) {
    PresentPacing p;
    const PresentClock::time_point t0{};
    EXPECT_TRUE(presentDue(p, t0));
    markPresented(p, t0);
    EXPECT_FALSE(presentDue(p, t0 + MIN_PRESENT_INTERVAL - PRESENT_SLACK - 1ms));
    EXPECT_TRUE(presentDue(p, t0 + MIN_PRESENT_INTERVAL - PRESENT_SLACK));
}

}  // namespace
