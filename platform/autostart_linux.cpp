/*
 * Finds the per-user autostart entry's path, builds the entry's text, and checks for or removes
 * the file. The Exec value wraps the program path in Exec quoting first and Desktop Entry string
 * escapes second.
 */
#include "platform/autostart.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_names.h"

namespace {
// Inside a quoted argument: the characters the Exec key's quoting escapes,
// and '%' (a field code's start) doubled.
std::string quotedArgument(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // A backslash is escaped here and doubled again by stringValue, so a\b becomes "a\\b" here
        // and "a\\\\b" in the file.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// The escapes of a Desktop Entry string value, applied over the quoting.
std::string stringValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}
}  // namespace

Result<std::string> autostartEntryPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead; an empty HOME fails like an
    // unset one.
    if (xdg && xdg[0] == '/') base = xdg;
    else if (home && *home) base = std::string(home) + "/.config";
    else return CoreError::FileNotFound;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/autostart/" + AUTOSTART_FILE_NAME;
}

std::string desktopExecValue(std::string_view program) { return stringValue(quotedArgument(program)); }

std::string autostartEntryText(std::string_view program) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Halvorine Vivuvoz\n";
    text += "Exec=" + desktopExecValue(program) + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool autostartEntryExists() {
    Result<std::string> path = autostartEntryPath();
    struct stat st {};
    // stat follows links, so a link to a regular file counts; a folder, a broken link or a path
    // that cannot be formed gives false.
    return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status removeAutostartEntry() {
    Result<std::string> path = autostartEntryPath();
    if (!path) return path.error();
    // errno is read right after unlink; a missing entry (ENOENT) counts as removed.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) return errorFromErrno(errno);
    return {};
}
