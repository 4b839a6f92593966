#pragma once
// Whether a cell's picture is old. A lost stream leaves its last picture on
// the cell; the cell marks it (dimmed, with the status text on it) from the
// first status that is not a streaming one until a frame posted after that
// status is shown. A frame posted before the status but shown after it (it
// waited in the cell's mailbox) is still the old stream's and keeps the mark.
#include <chrono>
#include <string>

struct LostMark {
    using Clock = std::chrono::steady_clock;

    bool shown = false;
    std::string text;        // the status text drawn on the picture
    Clock::time_point since{};  // when the last status that set it arrived

    // A status text from the core. True when the mark or its text changed.
    bool status(const std::string& statusText, bool streaming, bool hasPicture, Clock::time_point now) {
        if (streaming) return false;  // the picture stays old until a frame comes
        if (!hasPicture) return clear();
        const bool changed = !shown || text != statusText;
        shown = true;
        text = statusText;
        since = now;
        return changed;
    }

    // A frame was shown; posted: when the core posted it (empty: unknown, taken as new).
    bool frame(Clock::time_point posted) {
        if (!shown || (posted != Clock::time_point{} && posted <= since)) return false;
        return clear();
    }

private:
    bool clear() {
        if (!shown) return false;
        shown = false;
        text.clear();
        return true;
    }
};
