#pragma once
// The camera a stop goes to: the one that was moved, even when the selection
// has moved on since; a camera whose cell is gone gets none.
class StopTarget {
public:
    void moved(int camera) { camera_ = camera; }
    void forget() { camera_ = -1; }
    // The camera of the last move (forgotten now), or fallback when none was
    // moved or its cell (0..cells-1) is gone.
    int take(int cells, int fallback) {
        const int c = peek(cells, fallback);
        camera_ = -1;
        return c;
    }
    // The same without forgetting it.
    int peek(int cells, int fallback) const { return camera_ >= 0 && camera_ < cells ? camera_ : fallback; }

private:
    int camera_ = -1;
};
