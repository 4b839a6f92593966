// The snapshot writer's thread on its own: files written in order with the
// streamed bytes, and the end of the program while a large one is written
// (it finishes or is abandoned, never left half written) and after it.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/keeping/png_encoder.h"
#include "gui/keeping/snapshot_writer.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

struct Outcomes {
    std::mutex mu;
    std::condition_variable arrived;
    std::vector<SnapshotOutcome> list;

    SnapshotDone sink() {
        return [this](const SnapshotOutcome& o) {
            std::lock_guard<std::mutex> lock(mu);
            list.push_back(o);
            arrived.notify_all();
        };
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mu);
        return arrived.wait_for(lock, 120s, [&] { return list.size() >= n; });
    }
};

SnapshotJob job(const std::string& folder, const std::string& stem, int w, int h) {
    SnapshotJob j;
    j.camera = 3;
    j.where.configured = folder;
    j.stem = stem;
    j.width = w;
    j.height = h;
    j.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < j.rgb.size(); ++i) j.rgb[i] = static_cast<uint8_t>(i * 7 + i / 5);
    return j;
}

std::string expectedFile(const SnapshotJob& j) {
    std::string out;
    EXPECT_TRUE(writePngRgb(j.rgb.data(), j.rgb.size(), j.width, j.height, [&](const uint8_t* d, size_t n) {
        out.append(reinterpret_cast<const char*>(d), n);
        return true;
    }));
    return out;
}

bool exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}
}  // namespace

TEST(SnapshotWriter, WritesInOrderThenFinishesOrAbandonsAtTheEnd) {
    TempDir dir;
    Outcomes got;
    const SnapshotJob first = job(dir.path(), "cam", 64, 48), second = job(dir.path(), "cam", 30, 20);
    writeSnapshot(first, got.sink());
    writeSnapshot(second, got.sink());
    ASSERT_TRUE(got.waitFor(2));
    {
        std::lock_guard<std::mutex> lock(got.mu);
        ASSERT_TRUE(got.list[0].status && got.list[1].status);
        EXPECT_EQ(got.list[0].path, dir.path() + "/cam.png");
        EXPECT_EQ(got.list[1].path, dir.path() + "/cam-1.png") << "the second one never replaces the first";
        EXPECT_EQ(readWholeFile(got.list[0].path), expectedFile(first));
        EXPECT_EQ(readWholeFile(got.list[1].path), expectedFile(second));
    }

    // The end comes at once while a large picture is written.
    const SnapshotJob large = job(dir.path(), "large", 4096, 2048);
    const std::string whole = expectedFile(large);
    writeSnapshot(large, got.sink());
    finishSnapshots(0ms);
    ASSERT_TRUE(got.waitFor(3));
    SnapshotOutcome last;
    {
        std::lock_guard<std::mutex> lock(got.mu);
        last = got.list[2];
    }
    if (last.abandoned) {
        EXPECT_FALSE(last.status);
        EXPECT_FALSE(exists(dir.path() + "/large.png")) << "an abandoned snapshot left its partial file";
    } else {
        ASSERT_TRUE(last.status);
        EXPECT_EQ(readWholeFile(last.path), whole);
    }

    // After the end nothing more is written.
    writeSnapshot(job(dir.path(), "late", 8, 8), got.sink());
    ASSERT_TRUE(got.waitFor(4));
    std::lock_guard<std::mutex> lock(got.mu);
    EXPECT_TRUE(got.list[3].abandoned);
    EXPECT_FALSE(exists(dir.path() + "/late.png"));
}
