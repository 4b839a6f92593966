/*
 * Runs the program under test with a temporary data directory, on a private Xvfb display when one
 * starts and on the outer DISPLAY otherwise. Shell helpers (xdotool, import) go through run(),
 * whose envPrefix carries the chosen display and the extra env_ entries, so they reach the same
 * server as the program. Waits poll the log file or repeated screenshots until a deadline. A clean
 * end needs exit status 0 and the main-loop line in the log.
 */
#include "tests/gui/gui_session.h"
#include "tests/support/command_output.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {
// Trailing newlines and carriage returns are stripped, so a window id can be pasted straight into
// the next command.
std::string capture(const std::string& command) {
    std::string out = commandOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// True only when the shell's command -v lookup exits with status 0.
bool haveProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }
}  // namespace

GuiSession::GuiSession() {
    dataDir_ = temp_.path() + "/HalvorineVivuvoz";
    mkdir(dataDir_.c_str(), 0700);
    const char* outer = std::getenv("DISPLAY");
    if (!outer || !*outer) return;  // no X at all: the tests skip
    // A private server keeps screenshots and keyboard focus free of other tests' windows.
    if (haveProgram("Xvfb")) {
        std::string number;
        // With -displayfd 1, Xvfb picks a free display and prints its number on stdout; the line
        // read back becomes display_ as ":N".
        if (xvfb_.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}) &&
            xvfb_.waitForLine("", &number, std::chrono::seconds(15)) && !number.empty()) {
            display_ = ":" + number;
            return;
        }
        // The server failed to start, gave no line in time or printed an empty number, so it is
        // stopped and the outer display is used.
        xvfb_.stop();
    }
    display_ = outer;
}

GuiSession::~GuiSession() {
    // The program is stopped before the X server it draws on.
    program_.stop();
    xvfb_.stop();
}

void GuiSession::writeConfig(const std::string& settings, const std::string& elements) {
    // The file is overwritten; settings goes in unescaped as attribute text of Settings, and
    // elements is copied verbatim.
    std::ofstream f(configPath());
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvorineVivuvoz version=\"1.0\">\n  <Settings " << settings
      << " />\n" << elements << "</HalvorineVivuvoz>\n";
}

std::string GuiSession::envPrefix() const {
    std::string prefix = "env DISPLAY=" + display_ + " ";
    // Each extra entry is single-quoted so spaces in values survive the shell.
    for (const std::string& e : env_) prefix += "'" + e + "' ";
    return prefix;
}

int GuiSession::run(const std::string& command) const { return std::system((envPrefix() + command).c_str()); }

bool GuiSession::start() {
    // Here argv is passed directly rather than through a shell; APPDATA is the temporary path, the
    // parent of dataDir_.
    std::vector<std::string> argv{"env", "DISPLAY=" + display_, "APPDATA=" + temp_.path(), "NO_AT_BRIDGE=1"};
    for (const std::string& e : env_) argv.push_back(e);
    argv.push_back(program_path_);
    return program_.start(argv);
}

std::string GuiSession::log() const { return readWholeFile(logPath()); }
std::string GuiSession::config() const { return readWholeFile(configPath()); }

bool GuiSession::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // The whole log is reread on each 100 ms pass.
        if (log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string GuiSession::windowId() {
    // Takes the first visible window whose title matches exactly; empty when there is none.
    return capture(envPrefix() + "xdotool search --onlyvisible --name '^Halvorine Vivuvoz$' 2>/dev/null | head -1");
}

bool GuiSession::key(const std::string& keys) {
    // On a loaded machine the focus change can time out; try a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string id = windowId();
        if (!id.empty() &&
            run("xdotool windowfocus --sync " + id + " key --clearmodifiers " + keys + " >/dev/null 2>&1") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
}

bool GuiSession::doubleClick(int x, int y) {
    return run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
               " click --repeat 2 --delay 80 1 >/dev/null 2>&1") == 0;
}

bool GuiSession::moveTo(int x, int y) {
    // No --sync: it waits for ever when the pointer is already there.
    return run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1") == 0;
}

bool GuiSession::click(int x, int y) {
    return run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
               " sleep 0.1 click 1 >/dev/null 2>&1") == 0;
}

bool GuiSession::screenshot(const std::string& path) { return run("import -window root '" + path + "' >/dev/null 2>&1") == 0; }

Rgb GuiSession::pixel(const std::string& png, int x, int y) { return pngPixel(png, x, y); }

bool GuiSession::waitForScreen(const std::string& path, const std::function<bool(const std::string&)>& shows,
                               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // At least one screenshot is taken and tested, even with a zero timeout.
        if (screenshot(path) && shows(path)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

bool GuiSession::waitForExit(std::chrono::milliseconds timeout) {
    // A close ends with the program leaving by itself, through the end of its main loop, with
    // status 0: a crash or a sanitizer report while the window and the core are torn down fails here.
    return waitForEndWithoutError(timeout) && log().find("[gui] gui_run: wxEntry returned") != std::string::npos;
}

bool GuiSession::waitForEndWithoutError(std::chrono::milliseconds timeout) {
    const int status = program_.waitForEnd(timeout);
    program_.stop();
    // A negative status or a death by signal counts as failure, as does any non-zero exit code.
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads only the first matching element, which must be followed by a space. Example: from
// <Settings a="1" b="2" />, asking for b finds ' b="', starts after it and stops at the next
// quote, giving "2". It returns empty when the element or attribute is absent.
std::string attributeOf(const std::string& xml, const std::string& element, const std::string& attribute) {
    const size_t at = xml.find("<" + element + " ");
    if (at == std::string::npos) return {};
    const size_t end = xml.find('>', at);
    const std::string tag = xml.substr(at, end - at);
    const std::string needle = " " + attribute + "=\"";
    const size_t a = tag.find(needle);
    if (a == std::string::npos) return {};
    const size_t from = a + needle.size();
    return tag.substr(from, tag.find('"', from) - from);
}
