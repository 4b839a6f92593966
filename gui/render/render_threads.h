#pragma once
// Render threads: each owns its own X connection and one GLX context and
// uploads, draws and swaps the cells given to it, so the presents of different
// cells wait on the X server and the rasteriser side by side instead of one
// after another on the GUI thread. A cell always draws on the same thread.
//
// The GUI thread never waits for a render thread: a present puts the frame
// itself (lent by its stream, not copied) into the cell's slot (a newer frame
// replaces one not yet drawn) and wakes the thread, which uploads it and gives
// it back. Only closing a cell waits, bounded, for a draw into the cell's
// window that is under way, so no thread draws into a destroyed window.
//
// HV_RENDER_THREADS=N (0-8) sets the count (4 when unset; measured best for
// 16-64 cells under Xvfb with Mesa's software rasteriser); 0 presents on the
// GUI thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/pixel_rect.h"
#include "gui/render/lent_picture.h"

// Where and how large a cell's window is (taken on the GUI thread).
struct CellTarget {
    unsigned long window = 0;  // X window id
    int width = 0;             // device pixels
    int height = 0;
    double scale = 1.0;        // device pixels per client pixel
};

// One cell's hand-over record. GUI-thread methods unless said otherwise.
class ThreadedCell {
public:
    virtual ~ThreadedCell() = default;
    // Takes the picture into the cell's slot (a picture not yet drawn there is
    // given back) and has the cell drawn; the thread gives the picture back
    // once it has uploaded it. False when the picture was refused (odd size,
    // closed cell): it is given back before this returns.
    virtual bool present(const CellTarget& target, LentPicture picture) = 0;
    // Has the cell drawn again with what it holds (paint, resize).
    virtual void redraw(const CellTarget& target) = 0;
    virtual void setBand(const CellTarget& target, bool shown, const PixelRect& band) = 0;
    virtual void setDimmed(const CellTarget& target, bool on) = 0;
    // Forgets the picture (a new stream starts on the cell).
    virtual void dropFrame() = 0;
    virtual bool hasFrame() const = 0;
    // The newest picture handed to the cell as packed RGB (no GL involved).
    virtual bool readbackRgb(std::vector<uint8_t>& out, int& width, int& height) = 0;
    // That picture's size.
    virtual bool shownSize(int& width, int& height) const = 0;
    // The cell's window goes away: nothing draws into it after this returns.
    virtual void close() = 0;
    // The cell's thread could not set up or stopped: present on the GUI thread.
    virtual bool failed() const = 0;
};

namespace render_threads {
// Threads wanted (environment or default); 0: the GUI thread presents.
int configuredCount();
// Before the first GL context (the process's environment is read then): with
// render threads, Mesa's software rasteriser draws on the thread that asks
// for the drawing (LP_NUM_THREADS=0) instead of handing every draw to a pool
// of raster threads of its own for each X connection. Cells are small and
// many: the hand-overs cost more than the drawing (measured: 128 cells on six
// cores showed 18.4 frames/s per cell against 13.1, for the same CPU). A
// value the user set is kept; other drivers ignore it.
void keepRasterisingOnDrawingThreads();
// A record for a new cell on the next thread in turn (threads start on first
// use), or null when the count is 0 or every thread failed. visualId: the X
// visual of the cell's canvas (all canvases share one).
std::shared_ptr<ThreadedCell> attach(unsigned long visualId);
// At exit: asks every thread to stop, waits at most a short while, and leaves
// the rest to end with the process.
void stopAll();
// Draws finished by all threads (benchmarks, tests). Any thread.
uint64_t framesDrawn();
// True when no cell waits for or is in a draw (tests wait for this before
// looking at the screen). Any thread.
bool idle();
}  // namespace render_threads
