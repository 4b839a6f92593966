/*
 * Builds the status bar strings and notices from plain values, with no wx types involved.
 * leftStatusText chooses exactly one of three forms: focus view, layout counts, or camera counts.
 * The camera-count form becomes a page range when the All Cameras tab has more than one page. The
 * other functions are fixed templates around a camera name or path.
 */
#include "gui/status_texts.h"

#include <algorithm>
#include <cstdio>

#include "gui/auto_grid.h"

namespace {
// Formats into a 1024-byte stack buffer; snprintf truncates longer output and still ends it with a
// NUL, so the returned string is at most 1023 bytes.
std::string format(const char* fmt, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
}  // namespace

std::string leftStatusText(const StatusBarInputs& in) {
    std::string text;
    // The focus text needs both the focus view and a selected camera index of 0 or more; otherwise
    // the layout or grid text is used.
    if (in.focusView && in.selectedCamera >= 0) {
        text = "Focus: " + in.selectedName + " - F12 or double-click to return to grid";
    } else if (in.layoutShown) {
        text = format("%d of %d cells filled, %d streaming", in.layoutFilled, in.layoutRegions, in.layoutStreaming);
    } else {
        const int pages = pageCount(in.cameras, in.layoutColumns);
        if (in.allCamerasTab && pages > 1) {
            const int s = pageSize(in.layoutColumns);
            // pageIndex is clamped so a stale index cannot produce a range past the last page.
            // With a page size of 9, 14 cameras and page 1, the text reads "cameras 10-14 of 14",
            // because the upper end is capped at cameras.
            const int p = std::clamp(in.pageIndex, 0, pages - 1);
            text = format("cameras %d-%d of %d, %d streaming", p * s + 1, std::min(p * s + s, in.cameras), in.cameras,
                          in.streaming);
        } else {
            text = format("%d camera%s, %d streaming", in.cameras, in.cameras == 1 ? "" : "s", in.streaming);
        }
    }
    // The full-screen suffix is added after whichever of the three forms was chosen.
    if (in.fullScreen) text += " (full screen)";
    return text;
}

std::string rightStatusText(const std::string& cameraName, const std::string& status) {
    return cameraName + ": " + status;
}

std::string reconnectNotice(const std::string& cameraName, int delaySeconds) {
    return format("%s: reconnecting in %ds", cameraName.c_str(), delaySeconds);
}

std::string lastRunUnsavedNotice(const std::string& path) {
    return "The last settings change before the previous exit was not saved: " + path + " did not answer";
}

// rfind at position 0 tests only whether the text starts with "Streaming", so "Streaming 1080p"
// matches and "Not Streaming" does not.
bool isStreamingStatus(const std::string& status) { return status.rfind("Streaming", 0) == 0; }
