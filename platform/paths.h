#pragma once
// Where the program's files live. Paths are UTF-8 bytes, never mangled.
#include <string>
#include "foundation/core_error.h"

// Folder of the running executable (from /proc/self/exe), without a trailing '/'.
Result<std::string> executableFolder();
// The per-user data folder: $APPDATA when set and not empty, else
// $XDG_CONFIG_HOME when absolute, else $HOME/.config; then "HalvorineVivuvoz".
// Created with parents, mode 0700. One function for configuration, log and data.
Result<std::string> dataFolder();
// The same folder's path without creating it; fails only without any base.
Result<std::string> dataFolderPath();
// Creates a folder and its parents (mode 0700 for the ones created here).
Status makeFolders(const std::string& path);
// A private folder for the files that live only while the program runs
// (locks): $XDG_RUNTIME_DIR/halvorine-vivuvoz when that is set and absolute,
// else /tmp/halvorine-vivuvoz-<uid>. Created mode 0700 when missing; refused
// (AccessDenied) when it is not a folder of this user's that only they can enter.
Result<std::string> runtimeFolder();
// The folder that holds filePath, resolved, when it is this user's and no one
// else may change what is in it (no write for group or others): a place for a
// lock file when the runtime folder cannot be had. AccessDenied otherwise.
Result<std::string> ownFolderOf(const std::string& filePath);
