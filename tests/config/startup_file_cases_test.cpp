// Damaged, hostile and unusual configuration files through the real start-up,
// judged by the log, the ".bad" copy and the file on disk after the next save.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config/config_reader.h"
#include "core/config/config_saver.h"
#include "platform/paths.h"
#include "tests/config/startup_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_bridge.h"

namespace {
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvorineVivuvoz version=\"1.0\">\n";
const std::string kTail = "</HalvorineVivuvoz>\n";

// One self-closing Camera line with id "c<i>" and name "Cam <i>". The host's last number is i %
// 250, so camera 251 gets 10.0.0.1. connect="0" is always set, and extra is pasted verbatim inside
// the tag to add attributes such as a password.
std::string camera(int i, const std::string& extra = "") {
    return "  <Camera id=\"c" + std::to_string(i) + "\" name=\"Cam " + std::to_string(i) + "\" host=\"10.0.0." +
           std::to_string(i % 250) + "\" connect=\"0\"" + extra + " />\n";
}

// A whole document with cameras c0 to c(n-1); the 200-camera case uses it to go past the 128 the
// program holds.
std::string cameras(int n) {
    std::string text = kHead;
    for (int i = 0; i < n; ++i) text += camera(i);
    return text + kTail;
}

// Turns ASCII into UTF-16 little-endian bytes: the FF FE byte order mark, then each character
// followed by a zero byte, so "ab" becomes FF FE 61 00 62 00; bytes above 0x7F would not be
// converted correctly.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// What <path>.bad should hold after start-up: nothing (it must not exist) or exactly the bytes the
// case wrote.
enum class Copy { None, Original };

struct FileCase {
    const char* name;
    std::string text;                                  // written as the configuration file (unless make is set)
    // When set, text is ignored and make puts something other than a regular file at the path; the
    // test then takes no atStart snapshot and checks afterwards that the thing is still there.
    std::function<void(const std::string& path)> make;  // makes something else at the path
    // Each entry is a substring that some log line must contain, so a prefix or a middle part is
    // enough.
    std::vector<std::string> logs;                     // expected log line parts
    Copy copy;                                         // what <path>.bad holds after start-up
    int cameras;                                       // cameras in the state handed to the GUI
    // When false the core must refuse to save, and the state handed to the GUI must carry an empty
    // config_path.
    bool saves;                                        // whether the next save writes the file
    // Optional extra checks on the state the GUI received and on the file as re-parsed after the
    // user's change; null where the common checks are enough.
    std::function<void(const StateSnapshot&, const ConfigDocument& saved)> check;
};

// One byte more than the 127 a camera password may hold; the test also searches every log line for
// its first 100 bytes, so the password must never be logged.
const std::string kPassword128(128, 'p');

std::vector<FileCase> fileCases() {
    // Builds a file of exactly 4 MiB whose telemetry_url value is almost all '&': the filler
    // length is 4194304 minus the bytes before and after it, so the value runs to a few hundred
    // bytes under 4194304, and the log check matches only its leading digits 4194.
    std::string amps = kHead + "  <Settings telemetry_url=\"";
    const std::string ampsEnd = "\" />\n" + camera(0) + kTail;
    // Unsigned arithmetic cannot wrap here, since head, tag and camera line together are far below
    // 4 MiB.
    amps += std::string(4u * 1024u * 1024u - amps.size() - ampsEnd.size(), '&') + ampsEnd;
    std::string fourCameras = kHead + camera(0) + camera(1) + camera(2) + camera(3) + kTail;
    std::string missingQuote = fourCameras;
    missingQuote.replace(missingQuote.find("name=\"Cam 1\""), 12, "name=\"Cam 1");
    std::string truncated = cameras(3);
    // Keeps 20 bytes from the third camera's tag, ending at <Camera id="c2" name, so the text
    // stops inside a tag while c0 and c1 are complete.
    truncated.resize(truncated.find("<Camera id=\"c2\"") + 20);
    return {
        {"layout_columns 65536", kHead + "  <Settings layout_columns=\"65536\" />\n" + camera(0) + kTail, {},
         {"[core] config setting layout_columns=65536 is outside 0..12; using 12"}, Copy::None, 1, true,
         [](const StateSnapshot& s, const ConfigDocument& saved) {
             // 65536 is above the top of 0..12, so the value is clamped to 12 both in the GUI's
             // state and in the saved file.
             EXPECT_EQ(s.layout_columns, 12);
             EXPECT_EQ(saved.settings.layout_columns, 12);
         }},
        {"layout_columns 2147483647 and wild window", kHead + "  <Settings layout_columns=\"2147483647\" window_w=\"2147483647\" window_x=\"-2147483648\" cell_aspect=\"7\" />\n" + camera(0) + kTail, {},
         {"layout_columns=2147483647 is outside 0..12; using 12", "window_w=2147483647 is outside 0..32767; using 32767",
          "cell_aspect=7 is outside 0..2; using 0"},
         Copy::None, 1, true,
         [](const StateSnapshot& s, const ConfigDocument& saved) {
             EXPECT_EQ(s.layout_columns, 12);
             EXPECT_EQ(saved.settings.window_w, 32767);
             // The most negative int is expected to come back as -32768, the lower counterpart of
             // window_w's 32767.
             EXPECT_EQ(saved.settings.window_x, -32768);
             // Unlike the numeric settings, an out-of-range cell_aspect falls back to 0 rather
             // than to the nearest bound 2.
             EXPECT_EQ(saved.settings.cell_aspect, 0);
         }},
        {"layout_columns -3", kHead + "  <Settings layout_columns=\"-3\" />\n" + camera(0) + kTail, {},
         {"layout_columns=-3 is outside 0..12; using 0"}, Copy::None, 1, true,
         [](const StateSnapshot& s, const ConfigDocument& saved) {
             EXPECT_EQ(s.layout_columns, 0);
             EXPECT_EQ(saved.settings.layout_columns, 0);
         }},
        {"4 MiB of ampersands", amps, {},
         {"not well-formed XML (an '&' that starts no known entity, line 3 column",
          "config value telemetry_url is 4194", "longer than 255"},
         Copy::Original, 1, true,
         [](const StateSnapshot& s, const ConfigDocument& saved) {
             // The overlong value is kept as its first 255 bytes rather than dropped.
             EXPECT_EQ(std::string(s.telemetry_url), std::string(255, '&'));
             EXPECT_EQ(saved.cameras.size(), 1u);
         }},
        {"a FIFO", "", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         {"[core] config load failed (NotRegularFile), using built-in defaults",
          "could not be copied to", "(NotRegularFile); settings will not be saved"},
         Copy::None, 0, false, nullptr},
        {"/dev/zero", "", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
         {"[core] config load failed (NotRegularFile), using built-in defaults", "settings will not be saved"},
         Copy::None, 0, false, nullptr},
        {"a directory", "", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         {"[core] config load failed (IsDir), using built-in defaults", "settings will not be saved"}, Copy::None, 0,
         false, nullptr},
        {"a 128-byte password", kHead + camera(0, " password=\"" + kPassword128 + "\"") + camera(1) + kTail, {},
         {"[core] config value password of camera 0 is 128 bytes, longer than 127; it is cut when the configuration "
          "is saved"},
         Copy::Original, 2, true,
         [](const StateSnapshot&, const ConfigDocument& saved) {
             ASSERT_EQ(saved.cameras.size(), 2u);
             // The 128-byte password is written back cut to 127 bytes, as the log line promised.
             EXPECT_EQ(saved.cameras[0].password, std::string(127, 'p'));
         }},
        {"missing quote in the second of four cameras", missingQuote, {},
         {"not well-formed XML (attributes not separated by a blank (a missing quote?), line 4 column",
          "started with what could be read: 1 camera, 0 folders, 0 layouts"},
         Copy::Original, 1, true,
         [](const StateSnapshot&, const ConfigDocument& saved) { EXPECT_EQ(saved.cameras.size(), 1u); }},
        {"UTF-16", utf16le(fourCameras), {},
         {"not well-formed XML (a UTF-16 byte order mark (the file is not UTF-8), line 1 column 1)"}, Copy::Original,
         0, true, nullptr},
        {"truncated", truncated, {}, {"not well-formed XML (the text ends inside a tag (truncated)"},
         Copy::Original, 2, true,
         [](const StateSnapshot&, const ConfigDocument& saved) { EXPECT_EQ(saved.cameras.size(), 2u); }},
        {"200 cameras", cameras(200), {},
         {"[core] config file holds 200 cameras, more than the 128 this program holds; 72 not loaded"},
         Copy::Original, 128, true,
         [](const StateSnapshot&, const ConfigDocument& saved) { EXPECT_EQ(saved.cameras.size(), 128u); }},
        {"unknown element and bad values (forgiving reading)",
         kHead + "  <Extra><Thing a=\"1\"/></Extra>\n" + camera(0, " onvif_port=\"abc\" bogus=\"yes\"") + kTail, {},
         {}, Copy::None, 1, true,
         [](const StateSnapshot& s, const ConfigDocument&) { EXPECT_EQ(s.cameras[0].onvif_port, 80); }},
    };
}

// The user changes one setting: the GUI's state with captions turned on is saved.
void changeSomething(const CoreCallbacks& cb) {
    // Turns captions on in the state the GUI holds, then reports a settings change; show_captions
    // in the re-read file is how the tests prove that this save reached disk.
    RecordingBridge::instance().editState([](StateSnapshot& s) { s.show_captions = 1; });
    cb.on_settings_changed(nullptr);
}
}  // namespace

// For every case: a fresh folder, the file or non-file made at the config path, then the real
// start-up in a child. The hook asks for a save with nothing changed, waits for it, snapshots the
// file and makes a real change. Afterwards the test checks logs, camera count, the .bad copy and
// the absence of the password from the log, and that the change was saved exactly when saves is
// set.
TEST(ConfigFileCases, EachFileLoadsSafelyAndTheNextSaveKeepsWhatTheCopyHolds) {
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = configFile(dir.path());
        // The config folder must exist first, since every case makes its file, FIFO, symlink or
        // directory inside it.
        ASSERT_TRUE(makeFolders(configFolder(dir.path())).ok());
        if (c.make) c.make(path);
        else ASSERT_TRUE(writeWholeFile(path, c.text));
        // Every case gets a fresh process, so the camera list and bridge state of one start-up
        // cannot reach the next.
        runInChild([&] {
            std::string atStart;
            auto run = startCore(dir.path(), 0, [&](const CoreCallbacks& cb) {
                cb.on_settings_changed(nullptr);  // a save with nothing changed (the window closed at once)
                // Waiting lets atStart read the file after that first save has settled rather than
                // in the middle of a write.
                EXPECT_TRUE(settleConfigSaves(std::chrono::seconds(20)));  // written before the next is asked
                if (!c.make) atStart = readWholeFile(path);
                changeSomething(cb);
            });
            auto& bridge = RecordingBridge::instance();
            for (const std::string& line : c.logs) EXPECT_TRUE(bridge.hasLog(line)) << line;
            EXPECT_EQ(run->state.camera_count, c.cameras);
            // When the original is kept aside, the save with nothing changed must leave the file
            // byte for byte as written, and the log must say why it did nothing.
            if (c.copy == Copy::Original) {
                EXPECT_TRUE(bridge.hasLog("copied to " + path + ".bad before anything is written"));
                EXPECT_EQ(atStart, c.text) << "the file changed before the user changed anything";
                if (c.saves) {
                    EXPECT_TRUE(bridge.hasLog("[core] nothing changed since start-up"));
                }
                // The copy still holds the original bytes after the user's change has been saved
                // over the file.
                EXPECT_EQ(readWholeFile(path + ".bad"), c.text);
            } else {
                // A file that loads cleanly gets no copy, and neither does a FIFO, symlink or
                // directory that could not be copied.
                EXPECT_FALSE(exists(path + ".bad"));
            }
            for (const std::string& line : bridge.logLines())
                EXPECT_EQ(line.find(kPassword128.substr(0, 100)), std::string::npos) << "a password reached the log";
            // A run that may not save hands the GUI an empty config_path and writes no file, so
            // there is nothing left to parse.
            if (!c.saves) {
                EXPECT_STREQ(run->state.config_path, "");
                return;
            }
            EXPECT_FALSE(bridge.hasLog("config save failed"));
            // The file the save wrote must parse with the same reader, even when the file it
            // replaced was damaged.
            auto saved = parseConfig(readWholeFile(path));
            ASSERT_TRUE(saved.ok());
            EXPECT_TRUE(saved->settings.show_captions) << "the change was not saved";
            // Case-specific checks run only after the common ones have passed.
            if (c.check) c.check(run->state, *saved);
        });
        // What was at the path and was not a file is left as it was.
        struct stat st {};
        // After the child ends, the FIFO, symlink or directory must still be at the path; lstat
        // checks the link itself rather than /dev/zero.
        if (c.make) {
            EXPECT_EQ(lstat(path.c_str(), &st), 0);
        }
    }
}

namespace {
// One permission setup: the modes given to the file and its folder before start-up, and what the
// save is expected to do under them.
struct FolderCase {
    const char* name;
    mode_t fileMode, folderMode;
    bool dropPrivileges;  // when running as root: run as an unprivileged user, who owns the file
    std::vector<std::string> logs;
    bool saved;      // the change reached the file
    // False means the save is expected to replace the file with a new one (a different inode, mode
    // 0600).
    bool sameInode;  // the file was written in place (or not at all)
};

// The inode the path resolves to, or 0 when stat fails, so a vanished file never matches a real
// inode.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The full permission bits including setuid, setgid and sticky (07777), or 0 when stat fails.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Leftovers of an interrupted save; each holds a password-like line, and they must disappear
// wherever the folder lets them be removed.
const char* const kStale[] = {".halvorine-vivuvoz.xml.tmp-Ab12Cd", ".halvorine-vivuvoz.xml.bad.tmp-xY9z0Q"};
// Temporary-looking files that must survive every case.
const char* const kNotStale[] = {".halvorine-vivuvoz.xml.tmp-notours", "other.tmp-abcdef"};
}  // namespace

// For each case: writes a file with a camera password, stale and unrelated temporary files, and
// sets owner and modes; the core starts in a child and makes one change. The parent then checks
// the file's content, inode and mode, the folder's mode, and which temporary files remain.
TEST(ConfigFileCases, FolderAndFilePermissionsAreRespected) {
    const FolderCase cases[] = {
        {"read-only file", 0444, 0700, false,
         {"[core] config file is read-only; settings will not be saved", "[core] config save failed: AccessDenied"},
         false, true},
        {"folder not writable, file writable", 0600, 0555, true,
         {"config folder is open to other users (mode 0555, 0700 expected)"}, true, true},
        {"loose folder", 0600, 0755, false, {"config folder is open to other users (mode 0755, 0700 expected)"},
         true, false},
        {"private folder with stale temporary files", 0600, 0700, false,
         {"[core] removed 2 temporary files left by an interrupted save"}, true, false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Lets the unprivileged user of the dropped case pass through the test folder into the
        // config folder.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // an unprivileged user may pass through
        const std::string folder = configFolder(dir.path()), path = configFile(dir.path());
        const std::string text = kHead + camera(0, " password=\"secret\"") + kTail;
        writeConfigFile(dir.path(), text);
        for (const char* name : kStale) ASSERT_TRUE(writeWholeFile(folder + "/" + name, "password=\"secret\""));
        for (const char* name : kNotStale) ASSERT_TRUE(writeWholeFile(folder + "/" + name, "kept"));
        // Without root the case runs as the current user, who already owns the file.
        const bool drop = c.dropPrivileges && geteuid() == 0;
        if (drop) {
            // Hands the file to the unprivileged id 65534 so it stays writable for that user at
            // 0600 while the 0555 folder lets no file be made beside it.
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        // Taken before start-up, so afterwards an in-place write can be told from a replacement.
        const ino_t before = inodeOf(path);
        runInChild([&] {
            if (drop) {
                // Root may write anywhere: the folder check needs a user the permission bits bind.
                ASSERT_EQ(setgid(65534), 0);
                ASSERT_EQ(setuid(65534), 0);
            }
            // Here the only save request is one with a real change, so each case's result comes
            // from that save alone.
            startCore(dir.path(), 0, changeSomething);
            auto& bridge = RecordingBridge::instance();
            for (const std::string& line : c.logs) EXPECT_TRUE(bridge.hasLog(line)) << line;
            // None of these files is damaged, so none gets a .bad copy, whatever the permissions.
            EXPECT_FALSE(exists(path + ".bad"));
        });
        const std::string now = readWholeFile(path);
        if (c.saved) {
            auto saved = parseConfig(now);
            ASSERT_TRUE(saved.ok());
            EXPECT_TRUE(saved->settings.show_captions);
            ASSERT_EQ(saved->cameras.size(), 1u);
            // The camera password must come through the save unchanged.
            EXPECT_EQ(saved->cameras[0].password, "secret");
        } else {
            // The read-only file refuses the write (AccessDenied in the log) and keeps its
            // original bytes.
            EXPECT_EQ(now, text);
        }
        if (c.sameInode) {
            EXPECT_EQ(inodeOf(path), before) << "the file was replaced";
        }
        // A replaced file is expected at 0600 and any other at the mode the test set: the loose
        // folder ends at 0600, the read-only file stays 0444.
        EXPECT_EQ(modeOf(path), c.saved && !c.sameInode ? 0600u : c.fileMode);
        EXPECT_EQ(modeOf(folder), c.folderMode) << "the folder's permissions were changed";
        // Stale files go wherever the folder lets them be removed.
        for (const char* name : kStale) EXPECT_EQ(exists(folder + "/" + name), !(c.folderMode & 0200)) << name;
        // The stale files are expected gone in the 0700 and 0755 folders, whose owner write bit
        // 0200 is set, and still present in the 0555 one.
        for (const char* name : kNotStale) EXPECT_TRUE(exists(folder + "/" + name)) << name;
        // Leaves the folder writable again before the case ends.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
}
