#pragma once
// The video surface of a camera cell: a GL canvas that owns the cell's
// presenter. Every presenter call of the GUI goes through here.
#include <cstdint>
#include <vector>

#include <wx/glcanvas.h>

#include "gui/render/cell_presenter.h"

class CameraCell;

class VideoPanel : public wxGLCanvas {
public:
    VideoPanel(CameraCell* cell, int camera);
    ~VideoPanel() override;

    CameraCell* cell;
    int camera;

    bool bindPresenter();
    // The picture goes back to its stream once drawn (or at once when refused).
    bool presentSoftware(LentPicture picture);
    bool presentHardware(void* texture, int slice, int width, int height);
    void dropFrame();
    // The picture on show as packed top-down RGB (snapshots).
    bool readbackRgb(std::vector<uint8_t>& rgb, int& width, int& height);
    bool shownSize(int& width, int& height) const { return presenter.shownSize(width, height); }
    // The area-zoom rectangle over the picture, in client pixels.
    void setRubberBand(int x0, int y0, int x1, int y1) { presenter.setRubberBand(x0, y0, x1, y1); }
    void clearRubberBand() { presenter.clearRubberBand(); }
    void setDimmed(bool on) { presenter.setDimmed(on); }
    bool hasFrame() const { return presenter.hasFrame(); }

private:
    CellPresenter presenter;
};
