// Keys, text and pointer input for dialogs and controls of the program under test.
#include <cstdio>
#include <thread>

#include "tests/gui/gui_session.h"

namespace {
// Wraps text in single quotes for the shell so spaces and special characters reach xdotool as one
// literal argument; each embedded quote becomes '\'' (close, escaped quote, reopen), so it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}
}  // namespace

std::string GuiSession::windowNamed(const std::string& title) {
    std::string out;
    // The ^ and $ anchors make the title match whole, not as part of a longer title; head -1 keeps
    // the first id when several visible windows match.
    const std::string cmd = envPrefix() + "xdotool search --onlyvisible --name " + quoted("^" + title + "$") +
                            " 2>/dev/null | head -1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[128];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool GuiSession::waitForWindow(const std::string& title, bool present, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // An empty id means absent, so this returns once presence equals the wanted state; with
        // 100 ms pauses the 20 s default allows about 200 looks.
        if (windowNamed(title).empty() != present) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool GuiSession::keyTo(const std::string& title, const std::string& keys) {
    // Up to three tries 300 ms apart, looking the id up afresh each time, so a window that appears
    // or takes focus late still gets the input.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string id = windowNamed(title);
        // --sync waits for the focus before sending; keys is not quoted, so several
        // space-separated key names arrive as separate arguments.
        if (!id.empty() && run("xdotool windowfocus --sync " + id + " key --clearmodifiers --delay 60 " + keys +
                               " >/dev/null 2>&1") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
}

bool GuiSession::typeTo(const std::string& title, const std::string& text) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string id = windowNamed(title);
        // Unlike keys, the text is quoted, so it is typed literally, one character every 40 ms.
        if (!id.empty() && run("xdotool windowfocus --sync " + id + " type --clearmodifiers --delay 40 " +
                               quoted(text) + " >/dev/null 2>&1") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
}
