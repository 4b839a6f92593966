#pragma once
// Runs the real program in its own X server with a private data folder, and
// reads what it leaves behind: the log, the saved configuration, screenshots.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/png_pixel.h"

class GuiSession {
public:
    GuiSession();
    ~GuiSession();

    // True when a display could be had (a private Xvfb when possible).
    bool displayReady() const { return !display_.empty(); }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& display() const { return display_; }
    // The folder given to the program as APPDATA (dataDir() is below it).
    const std::string& appData() const { return temp_.path(); }
    pid_t programPid() const { return program_.pid(); }
    std::string configPath() const { return dataDir_ + "/halvorine-vivuvoz.xml"; }
    std::string logPath() const { return dataDir_ + "/halvorine-vivuvoz.log"; }

    // Writes the configuration file: settings attributes and the elements after them.
    void writeConfig(const std::string& settingsAttributes, const std::string& elements);
    // Extra environment for the program ("NAME=value").
    void addEnv(const std::string& assignment) { env_.push_back(assignment); }
    // The program's standard error (a descriptor the test keeps open); the test's own by default.
    void standardErrorTo(int fd) { program_.standardErrorTo(fd); }
    // Runs another copy of the program (e.g. one in a folder whose name has a space).
    void setProgram(const std::string& path) { program_path_ = path; }

    bool start();
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::string log() const;
    std::string config() const;
    // Sends keys to the main window (xdotool syntax, e.g. "alt+F4").
    bool key(const std::string& keys);
    // Double-clicks at a screen position.
    bool doubleClick(int x, int y);
    // Moves the pointer to a screen position; clicks the left button there.
    bool moveTo(int x, int y);
    bool click(int x, int y);
    // Takes a screenshot of the whole screen into a PNG and reads one pixel.
    bool screenshot(const std::string& path);
    static Rgb pixel(const std::string& png, int x, int y);
    // Screenshots into path until shows(path) holds; false when it still does
    // not at the time-out. A cell's first picture reaches the screen when its
    // render thread has set up, which a loaded machine may delay well past
    // the frame's hand-over (the "first frame rendered" line).
    bool waitForScreen(const std::string& path, const std::function<bool(const std::string&)>& shows,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits for the program to end after a close; false on time-out.
    bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The same for a program whose log is not in dataDir() (another APPDATA): it ended by itself with status 0.
    bool waitForEndWithoutError(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::string windowId();
    // Runs xdotool with these arguments on the session's display; true when it succeeds.
    bool xdotool(const std::string& args) { return run("timeout 30 xdotool " + args + " >/dev/null 2>&1") == 0; }

    // Input to other windows than the main one (gui_session_input.cpp).
    // The id of the visible top-level window with exactly this title ("" when none).
    std::string windowNamed(const std::string& title);
    // Waits until such a window is shown (present) or gone (!present).
    bool waitForWindow(const std::string& title, bool present = true,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Keys (xdotool syntax) or text to the window with this title, focused first.
    bool keyTo(const std::string& title, const std::string& keys);
    bool typeTo(const std::string& title, const std::string& text);

private:
    int run(const std::string& command) const;
    std::string envPrefix() const;

    TempDir temp_;
    std::string dataDir_;
    std::string display_;
    std::vector<std::string> env_;
    std::string program_path_ = HV_PROGRAM;
    ChildProcess xvfb_;
    ChildProcess program_;
};

std::string attributeOf(const std::string& xml, const std::string& element, const std::string& attribute);
