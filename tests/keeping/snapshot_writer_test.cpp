// The snapshot writer's thread on its own: files written in order with the
// streamed bytes, and the end of the program while a large one is written
// (it finishes or is abandoned, never left half written), while one is held
// half written by a folder that stopped answering (never shown under its
// name, and nothing left once the folder answers again) and after it.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/keeping/png_encoder.h"
#include "gui/keeping/snapshot_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"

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

SnapshotJob job(const std::string& folder, const std::string& stem, int w, int h, int camera = 3) {
    SnapshotJob j;
    j.camera = camera;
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

// Every name in the folder, hidden ones too.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The outcome of the camera's snapshot, once told.
SnapshotOutcome outcomeOf(Outcomes& got, int camera) {
    std::lock_guard<std::mutex> lock(got.mu);
    for (const SnapshotOutcome& o : got.list)
        if (o.camera == camera) return o;
    return {};
}

constexpr int HELD_CAMERA = 5;
Gate heldShare;  // stands for the held folder once the first piece is written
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

    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"cam-1.png", "cam.png"})) << "a temporary file is left";

    // A folder that stops answering after the first piece of a snapshot.
    const std::string held = dir.path() + "/held";
    setPieceWriter([held](const std::string& path, FileHandle& file, const uint8_t* data, size_t size) {
        const Result<int64_t> written = file.position();
        if (path.rfind(held + "/", 0) == 0 && written && *written > 0) heldShare.pass();
        return file.writeAll(data, size);
    });
    // Two pieces: the last one is held, so only the check before the file takes its name can stop it.
    writeSnapshot(job(held, "held", 800, 600, HELD_CAMERA), got.sink());
    ASSERT_TRUE(heldShare.waitForCaller(60s));
    const std::vector<std::string> whileHeld = namesIn(held);
    ASSERT_EQ(whileHeld.size(), 1u);
    EXPECT_FALSE(endsWith(whileHeld[0], ".png")) << "a half-written snapshot has its name: " << whileHeld[0];
    EXPECT_GT(std::filesystem::file_size(held + "/" + whileHeld[0]), 0u);

    // The end comes at once while a large picture is written.
    const SnapshotJob large = job(dir.path(), "large", 4096, 2048, 4);
    const std::string whole = expectedFile(large);
    writeSnapshot(large, got.sink());
    finishSnapshots(0ms);
    // The held folder answers again only after the end gave up its snapshot.
    heldShare.open();
    ASSERT_TRUE(got.waitFor(4));
    setPieceWriter(nullptr);
    const SnapshotOutcome heldOutcome = outcomeOf(got, HELD_CAMERA);
    EXPECT_TRUE(heldOutcome.abandoned);
    EXPECT_FALSE(heldOutcome.status);
    EXPECT_TRUE(eventually([&] { return namesIn(held).empty(); }, 30s))
        << "the abandoned snapshot left " << (namesIn(held).empty() ? "" : namesIn(held)[0]);
    const SnapshotOutcome last = outcomeOf(got, large.camera);
    if (last.abandoned) {
        EXPECT_FALSE(last.status);
        EXPECT_FALSE(exists(dir.path() + "/large.png")) << "an abandoned snapshot left its partial file";
    } else {
        ASSERT_TRUE(last.status);
        EXPECT_EQ(readWholeFile(last.path), whole);
    }

    EXPECT_TRUE(eventually([&] { return namesIn(dir.path()).size() == (last.abandoned ? 3u : 4u); }, 30s))
        << "a temporary file of the large snapshot is left";

    // After the end nothing more is written.
    writeSnapshot(job(dir.path(), "late", 8, 8), got.sink());
    ASSERT_TRUE(got.waitFor(5));
    std::lock_guard<std::mutex> lock(got.mu);
    EXPECT_TRUE(got.list[4].abandoned);
    EXPECT_FALSE(exists(dir.path() + "/late.png"));
}
