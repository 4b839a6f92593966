// One window per configuration when another local user gets in the way, and
// what a start hears from a copy that is closing. Where XDG_RUNTIME_DIR is
// unset another user can make /tmp/halvorine-vivuvoz-<uid> first and keep it,
// and anyone can bind the socket name first; the tests point XDG_RUNTIME_DIR
// at a folder of their own whose halvorine-vivuvoz belongs to that user (the
// same refusal, without touching the shared /tmp).
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/closing_copy.h"
#include "tests/support/eventually.h"
#include "tests/support/name_squatter.h"

namespace {
constexpr uid_t kNobody = 65534;
constexpr std::chrono::seconds STARTUP_WAIT{90};
const char* const ONE_CAMERA =
    "  <Camera id=\"11111111-1111-4111-8111-111111111111\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"9\" "
    "connect=\"0\" />\n";
const char* const SETTINGS = "show_captions=\"0\" window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\"";

#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"
#define REQUIRE_ROOT_AND_DISPLAY(session)                                     \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user"; \
    REQUIRE_DISPLAY(session)

// The other user in the way of a session: it made the runtime folder first
// and keeps it, and binds the configuration's socket name (never answering).
class OtherUserInTheWay {
public:
    // True once the folder is theirs, the session points at it and the name is bound.
    bool of(GuiSession& s) {
        const std::string folder = runtime.path() + "/halvorine-vivuvoz";
        if (mkdir(folder.c_str(), 0700) != 0 || chown(folder.c_str(), kNobody, kNobody) != 0) return false;
        s.addEnv("XDG_RUNTIME_DIR=" + runtime.path());
        squatter_ = std::make_unique<NameSquatter>(s.configPath(), NameSquatter::Answers::Never);
        return squatter_->ready();
    }
    TempDir runtime;

private:
    std::unique_ptr<NameSquatter> squatter_;
};

// Starts the program with the session's display and data folder; its output goes to out.
bool startProgram(ChildProcess& program, GuiSession& s, const std::string& runtime, const std::string& out) {
    return program.start({"sh", "-c", "exec env DISPLAY=" + s.display() + " APPDATA=" + s.appData() +
                                          " XDG_RUNTIME_DIR=" + runtime + " NO_AT_BRIDGE=1 " HV_PROGRAM " >'" + out +
                                          "' 2>&1"});
}

bool waitForText(const std::string& path, const std::string& text, const std::string& stop) {
    bool found = false;
    eventually([&] {
        const std::string now = readWholeFile(path);
        found = now.find(text) != std::string::npos;
        return found || now.find(stop) != std::string::npos;
    }, STARTUP_WAIT);
    return found;
}
}  // namespace

// The runtime folder of another user and the socket name bound by them: the
// first start runs and saves; a second start is refused, never run beside it.
TEST(GuiInstanceOtherUser, ASpoiledRuntimeFolderAndATakenNameKeepOneWindowAndSettingsSaved) {
    GuiSession s;
    REQUIRE_ROOT_AND_DISPLAY(s);
    s.writeConfig(SETTINGS, ONE_CAMERA);
    OtherUserInTheWay other;
    ASSERT_TRUE(other.of(s));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();

    ChildProcess second;
    const std::string out = s.appData() + "/second.txt";
    ASSERT_TRUE(startProgram(second, s, other.runtime.path(), out));
    EXPECT_TRUE(waitForText(out, "[gui] start refused", "[gui] OnInit: done")) << readWholeFile(out);
    second.stop();
    ASSERT_EQ(kill(s.programPid(), 0), 0);

    ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
    ASSERT_TRUE(s.key("ctrl+b"));  // captions on
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "show_captions"), "1") << s.log();
    EXPECT_EQ(s.log().find("settings will not be saved"), std::string::npos) << s.log();
}

// No lock anywhere (the configuration's folder is the other user's too): the
// program runs without saving and the window says so once.
TEST(GuiInstanceOtherUser, WithoutAnyLockTheWindowSaysSettingsWillNotBeSaved) {
    GuiSession s;
    REQUIRE_ROOT_AND_DISPLAY(s);
    s.writeConfig(SETTINGS, ONE_CAMERA);
    ASSERT_EQ(chown(s.dataDir().c_str(), kNobody, kNobody), 0);
    OtherUserInTheWay other;
    ASSERT_TRUE(other.of(s));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
    EXPECT_TRUE(s.waitForLog("[gui] settings will not be saved: ")) << s.log();
    EXPECT_TRUE(s.waitForLog("[gui] toast: \"Settings will not be saved\"")) << s.log();
    ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
}

// A copy whose window has closed holds the lock while it ends (its last save
// waits on the disk): a start meanwhile says it is still closing.
TEST(GuiInstanceOtherUser, AStartWhileTheCopyIsClosingSaysSo) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig(SETTINGS, ONE_CAMERA);
    TempDir runtime;
    const ClosingCopy closing(s.configPath(), runtime.path());  // held to the test's end
    ASSERT_TRUE(closing.ready());
    ChildProcess start;
    const std::string out = s.appData() + "/start.txt";
    ASSERT_TRUE(startProgram(start, s, runtime.path(), out));
    EXPECT_TRUE(waitForText(out, "[gui] start refused", "[gui] OnInit: done")) << readWholeFile(out);
    const std::string told = readWholeFile(out);
    EXPECT_NE(told.find("is still closing (saving its settings). Try again in a moment."), std::string::npos) << told;
    EXPECT_EQ(told.find("did not answer"), std::string::npos) << told;
    start.stop();
}
