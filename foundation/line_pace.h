#pragma once
// At most one log line per interval for an event that outside input can
// repeat at will (a connection, a request): the first of an interval is
// told, the rest are counted and told with the next line, or by flush() once
// the interval has passed. Not thread-safe: one owner thread.
#include <cstdint>

class LinePace {
public:
    explicit LinePace(int64_t intervalMs) : interval_(intervalMs) {}

    // events (at least 1) at nowMs. True when a line may be written now for
    // one of them; *untold is then how many more it stands for (the others
    // of these and those untold since the last line).
    bool allow(int64_t nowMs, int events, int* untold) {
        if (told_ && nowMs - last_ < interval_) {
            untold_ += events;
            return false;
        }
        told_ = true;
        last_ = nowMs;
        *untold = untold_ + events - 1;
        untold_ = 0;
        return true;
    }

    // The events still untold once the interval has passed (0 when none, or too soon).
    int flush(int64_t nowMs) {
        if (untold_ == 0 || nowMs - last_ < interval_) return 0;
        last_ = nowMs;
        const int untold = untold_;
        untold_ = 0;
        return untold;
    }

private:
    int64_t interval_;
    int64_t last_ = 0;
    bool told_ = false;
    int untold_ = 0;
};
