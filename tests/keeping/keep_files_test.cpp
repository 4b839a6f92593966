// Names and folders of snapshots and recordings: stems, folder rules, and
// files that never overwrite one another, appear under their names only when
// whole, and leave nothing behind on failure.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/keeping/keep_files.h"
#include "tests/support/child_process.h"

namespace {
bool isDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool isFile(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// Every name in the folder, hidden ones too.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}
bool anyPng(const std::string& folder) {
    for (const std::string& name : namesIn(folder))
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) return true;
    return false;
}
}  // namespace

TEST(KeepFiles, StemOfACameraName) {
    struct Case {
        const char* name;
        int camera;
        const char* stem;
    };
    const Case cases[] = {
        {"Front door/1", 0, "Front_door_1"},
        {"Gate 1", 2, "Gate_1"},
        {"", 4, "camera4"},
        {"back-yard", 1, "back-yard"},
        {"Caf\xC3\xA9 \xC3\x9C" "ber", 0, "Caf\xC3\xA9_\xC3\x9C" "ber"},
        {"cam\xF0\x9F\x93\xB7", 0, "cam__"},   // outside the BMP: two UTF-16 units
        {"a\xFF" "b", 0, "a_b"},               // a byte that is no UTF-8
        {"..", 3, "__"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileStem(c.name, c.camera), c.stem) << c.name;
}

TEST(KeepFiles, OutputFolderRules) {
    TempDir dir;
    // Configured: used as it stands, created with parents.
    const std::string configured = dir.path() + "/a/b/shots";
    EXPECT_EQ(resolveOutputFolder({configured, "snapshots", dir.path() + "/cfg/halvorine-vivuvoz.xml"}), configured);
    EXPECT_TRUE(isDir(configured));
    // Not configured: beside the configuration file.
    const OutputFolder beside{"", "recordings", dir.path() + "/cams/halvorine-vivuvoz.xml"};
    EXPECT_EQ(outputFolderName(beside), dir.path() + "/cams/recordings");
    EXPECT_FALSE(isDir(dir.path() + "/cams/recordings"));  // the name alone makes nothing
    EXPECT_EQ(resolveOutputFolder(beside), dir.path() + "/cams/recordings");
    EXPECT_TRUE(isDir(dir.path() + "/cams/recordings"));
    EXPECT_EQ(outputFolderName({"", "snapshots", ""}), "");
    EXPECT_EQ(localTimeStamp().size(), 15u);
}

TEST(KeepFiles, ANameThatIsTakenGetsTheNextNumber) {
    TempDir dir;
    std::string first, second, third;
    ASSERT_TRUE(writeNewFile(dir.path(), "cam-20260101-120000", "png", {1, 2, 3}, &first));
    ASSERT_TRUE(writeNewFile(dir.path(), "cam-20260101-120000", "png", {4, 5}, &second));
    ASSERT_TRUE(writeNewFile(dir.path(), "cam-20260101-120000", "png", {6}, &third));
    EXPECT_EQ(first, dir.path() + "/cam-20260101-120000.png");
    EXPECT_EQ(second, dir.path() + "/cam-20260101-120000-1.png");
    EXPECT_EQ(third, dir.path() + "/cam-20260101-120000-2.png");
    EXPECT_EQ(readWholeFile(first), std::string("\x01\x02\x03"));
    EXPECT_EQ(readWholeFile(second), std::string("\x04\x05"));
    // Names for recordings: an existing file and a name already handed out are both skipped.
    const std::set<std::string> handedOut{dir.path() + "/cam-20260101-120000-3.png"};
    EXPECT_EQ(freePath(dir.path(), "cam-20260101-120000", "png",
                       [&](const std::string& p) { return handedOut.count(p) != 0; }),
              dir.path() + "/cam-20260101-120000-4.png");
    EXPECT_EQ(freePath(dir.path(), "other", "mkv"), dir.path() + "/other.mkv");
}

TEST(KeepFiles, AFolderThatCannotBeWrittenGivesAnErrorAndNoFile) {
    TempDir dir;
    std::string path;
    const Status missing = writeNewFile(dir.path() + "/nowhere", "cam", "png", {1}, &path);
    EXPECT_FALSE(missing);
    EXPECT_EQ(path, dir.path() + "/nowhere/cam.png");
    if (geteuid() != 0) {
        const std::string locked = dir.path() + "/locked";
        ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
        EXPECT_FALSE(writeNewFile(locked, "cam", "png", {1}, &path));
        EXPECT_FALSE(isFile(locked + "/cam.png"));
    }
}

// A write cut short (here by the file size limit) removes the partial file.
TEST(KeepFiles, AShortWriteLeavesNoPartialFile) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string path;
        const Status s = writeNewFile(dir.path(), "big", "png", std::vector<uint8_t>(100000, 7), &path);
        _exit(!s && s.error() != CoreError::OpenFile ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{}) << "the partial file or its temporary is left";
}

// A kill part way through a write leaves no file under the snapshot's name.
TEST(KeepFiles, AFileKilledPartWayHasNoName) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string path;
        (void)writeNewFileFrom(
            dir.path(), "cam", "png",
            [&](const ByteSink& sink) {
                const std::vector<uint8_t> piece(100000, 7);
                if (!sink(piece.data(), piece.size()) || write(ready[1], "w", 1) != 1) return false;
                for (;;) pause();  // killed here, half written
            },
            &path);
        _exit(1);
    }
    close(ready[1]);
    char written = 0;
    const bool halfWay = read(ready[0], &written, 1) == 1;
    close(ready[0]);
    EXPECT_TRUE(halfWay);
    EXPECT_FALSE(anyPng(dir.path())) << "a half-written file has its name";
    kill(child, SIGKILL);
    EXPECT_EQ(exitCodeOf(child), 128 + SIGKILL);
    EXPECT_FALSE(anyPng(dir.path())) << "a killed write left a file under its name";
}

// Content made while it is written: a producer that stops half way, or a
// complete file that is not to be kept (the writing abandoned), leaves no
// file, and its name is free again.
TEST(KeepFiles, AProducerThatStopsLeavesNoPartialFile) {
    TempDir dir;
    std::string path;
    const uint8_t piece[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        bool finishes;
        bool kept;
    };
    for (const Case& c : {Case{"stops half way", false, true}, Case{"given up when complete", true, false}}) {
        const Status stopped = writeNewFileFrom(
            dir.path(), "cam", "png", [&](const ByteSink& sink) { return sink(piece, sizeof piece) && c.finishes; },
            &path, [&] { return c.kept; });
        EXPECT_FALSE(stopped) << c.what;
        EXPECT_EQ(path, dir.path() + "/cam.png") << c.what;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{}) << c.what << ": a file or its temporary is left";
    }
    ASSERT_TRUE(writeNewFileFrom(
        dir.path(), "cam", "png",
        [](const ByteSink& sink) {
            const uint8_t piece[2] = {7, 8};
            return sink(piece, 2) && sink(piece, 1);
        },
        &path));
    EXPECT_EQ(path, dir.path() + "/cam.png");
    EXPECT_EQ(readWholeFile(path), std::string("\x07\x08\x07"));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"cam.png"}) << "a temporary file is left";
}

// A name taken while the file is written (another program's file) is left
// alone: the file takes the next free name.
TEST(KeepFiles, ANameTakenWhileWritingIsNotReplaced) {
    TempDir dir;
    std::string path;
    ASSERT_TRUE(writeNewFileFrom(
        dir.path(), "cam", "png",
        [&](const ByteSink& sink) {
            const uint8_t piece[2] = {7, 8};
            return sink(piece, 1) && writeWholeFile(dir.path() + "/cam.png", "theirs") && sink(piece + 1, 1);
        },
        &path));
    EXPECT_EQ(path, dir.path() + "/cam-1.png");
    EXPECT_EQ(readWholeFile(path), std::string("\x07\x08"));
    EXPECT_EQ(readWholeFile(dir.path() + "/cam.png"), "theirs");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"cam.png", "cam-1.png"}));
}
