#pragma once
// The presenter of one grid cell: draws the cell's current frame (NV12,
// converted to RGB in a shader) letterboxed or stretched into its wxGLCanvas,
// draws the area-zoom rectangle over it and reads the shown frame back as RGB
// for snapshots. How often a cell presents is its caller's choice (the main
// window's frame clock paces every cell).
//
// The canvas must be created with D3DDevice::fillCanvasAttributes. Creating a
// presenter never touches GL: the context and GL objects are made on the first
// render of a canvas that is shown on screen, so hidden cells are fine.
// The owner of the canvas should:
//   - SetBackgroundStyle(wxBG_STYLE_PAINT) on it;
//   - in its paint handler create a wxPaintDC and call redraw();
//   - on size events call resize(client width, client height).
// Every call runs on the GUI thread. With render threads (render_threads.h) a
// present hands the frame itself to the cell's thread and returns at once;
// without, the call draws and swaps here, holding the device mutex.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/render/lent_picture.h"

class D3DDevice;
class wxGLCanvas;

class CellPresenter {
public:
    CellPresenter();
    ~CellPresenter();
    CellPresenter(const CellPresenter&) = delete;
    CellPresenter& operator=(const CellPresenter&) = delete;

    // Binds to the device and canvas and draws once when the canvas is shown.
    // Succeeds for hidden canvases (GL work waits for the first shown render).
    bool create(D3DDevice* owner, wxGLCanvas* canvas);
    // Hardware frames arrive as NV12 copies on this platform (posted like
    // software frames), so this path shows nothing and returns false.
    bool presentHardwareFrame(void* texture, int slice, int width, int height);
    // Presents the picture: on the GUI thread it is uploaded and given back
    // before this returns; with a render thread the picture itself waits in
    // the cell's slot and the thread gives it back once it has uploaded it (or
    // the slot gives it back when a newer one replaces it). Its posted time is
    // where its age when shown is counted from (empty: not counted).
    // False when nothing could be uploaded (hidden canvas, no device, odd size);
    // the picture is then given back at once.
    bool presentSoftwareFrame(LentPicture picture);
    // Forgets the current frame (a new stream starts on the cell).
    void dropFrame();
    // Draws and presents the current state (paint).
    void redraw();
    // Client size changed; draws at once.
    void resize(int width, int height);
    // Area-zoom rectangle in client pixels, any corner order.
    void setRubberBand(int x0, int y0, int x1, int y1);
    void clearRubberBand();
    // Draws the picture darker (its stream was lost) or normally again.
    void setDimmed(bool on);
    // The shown frame (or, on a render thread, the newest frame handed over)
    // as packed top-down RGB triples.
    bool readbackRgb(std::vector<uint8_t>& out, int& width, int& height);
    // The size readbackRgb would give, without reading anything back.
    bool shownSize(int& width, int& height) const;
    // Releases every object (cell destroyed). Also done by the destructor.
    void destroy();

    bool hasFrame() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Process-wide: stretch the picture over the whole cell instead of fitting it.
void setVideoStretch(int on);
bool videoStretch();
