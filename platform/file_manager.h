#pragma once
// The desktop's file manager, reached over the session bus
// (org.freedesktop.FileManager1): show a file selected in its folder, or the
// folder itself. Never a shell, never a blocking call.
#include <functional>
#include <string>

enum class FileManagerOutcome {
    ShownItem,    // ShowItems accepted: the folder opens with the file selected
    ShownFolder,  // ShowItems failed, ShowFolders accepted
    Failed        // no bus, no file manager, or no existing absolute path
};

using FileManagerDone = std::function<void(FileManagerOutcome outcome, const std::string& detail)>;

// Asks for `item` (a file; may be empty) selected in `folder`. Only existing
// absolute paths are passed on. The calls run on the calling thread's GLib
// main context (the GUI thread's event loop); `done` is called there exactly
// once, with the reasons of the failed calls in detail. A call that finds
// nothing to pass on calls `done` before it returns.
void fileManagerShow(const std::string& item, const std::string& folder, FileManagerDone done);
