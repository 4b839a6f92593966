/*
 * Finds the program's folders on Linux and prepares them. It takes the executable's folder from
 * /proc, builds the per-user data folder from environment variables and creates it, and checks
 * that the runtime folder, or a configuration file's folder, belongs to this user before locks go
 * there. Failures come back as the CoreError mapped from errno or as a specific code.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_names.h"

Result<std::string> executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return errorFromErrno(errno);
    // readlink adds no terminator, so the string is built from exactly n bytes.
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return CoreError::Unexpected;
    // "/usr/bin/app" gives "/usr/bin", while "/app" gives "/" rather than an empty string.
    return path.substr(0, slash == 0 ? 1 : slash);
}

Status makeFolders(const std::string& path) {
    if (path.empty()) return CoreError::FileNotFound;
    // Makes each prefix that ends before a '/' and then the whole path: for "/a/b" it tries "/a",
    // then "/a/b". Starting at 1 skips the root. EEXIST is ignored so existing parents pass, and
    // the final stat decides whether the last part is a folder.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errorFromErrno(errno);
    }
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return errorFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return CoreError::NotDir;
    return {};
}

Result<std::string> dataFolderPath() {
    std::string base;
    const char* appdata = std::getenv("APPDATA");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (appdata && *appdata) {
        base = appdata;
    } else if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (home && *home) {
        base = std::string(home) + "/.config";
    } else {
        return CoreError::FileNotFound;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/HalvorineVivuvoz";
}

namespace {
// A folder of our own: a real folder (no link), owned by this user, closed to others.
Status checkPrivateFolder(const std::string& path) {
    struct stat st{};
    // lstat, not stat, so a link in the folder's place is refused as NotDir instead of followed.
    if (lstat(path.c_str(), &st) != 0) return errorFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return CoreError::NotDir;
    // 077 covers every group and other permission bit; if any is set, the folder is refused.
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return CoreError::AccessDenied;
    return {};
}
}  // namespace

Result<std::string> runtimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = xdg && xdg[0] == '/' ? std::string(xdg) + "/halvorine-vivuvoz"
                                                    : "/tmp/halvorine-vivuvoz-" + std::to_string(geteuid());
    // EEXIST falls through to the check, which alone decides whether a folder that already exists
    // may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errorFromErrno(errno);
    if (Status checked = checkPrivateFolder(folder); !checked) return checked.error();
    return folder;
}

Result<std::string> ownFolderOf(const std::string& filePath) {
    const size_t slash = filePath.rfind('/');
    const std::string named = slash == std::string::npos ? "." : filePath.substr(0, slash == 0 ? 1 : slash);
    char resolved[PATH_MAX];
    if (!realpath(named.c_str(), resolved)) return errorFromErrno(errno);
    struct stat st{};
    if (lstat(resolved, &st) != 0) return errorFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return CoreError::NotDir;
    // Others may read and enter this folder; only write permission for group or others refuses it.
    if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return CoreError::AccessDenied;
    return std::string(resolved);
}

Result<std::string> dataFolder() {
    Result<std::string> folder = dataFolderPath();
    if (!folder) return folder;
    Status made = makeFolders(*folder);
    if (!made) return made.error();
    return folder;
}
