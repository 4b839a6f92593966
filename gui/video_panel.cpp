/*
 * The cell's GL canvas, built with the attributes the shared render device fills in. It forwards
 * every present, drop, readback and redraw to the presenter it owns. A paint is only the
 * presenter's redraw, and erasing is swallowed. Each resize tells both the presenter and the core
 * the new size, the core in physical pixels.
 */
#include "gui/video_panel.h"

#include <utility>

#include <wx/dcclient.h>

#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/render/d3d_device.h"

namespace {
wxGLAttributes canvasAttributes() {
    wxGLAttributes attrs;
    D3DDevice::fillCanvasAttributes(attrs);
    return attrs;
}
}  // namespace

VideoPanel::VideoPanel(CameraCell* owner, int index)
    : wxGLCanvas(owner, canvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxCLIP_CHILDREN | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE, "panel"),
      cell(owner),
      camera(index) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // A wxPaintDC must exist inside a paint handler even though the presenter draws, or the
        // paint is not validated.
        wxPaintDC dc(this);
        presenter.redraw();
    });
    // With the paint background style the presenter covers the client area, so the erase does
    // nothing.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const wxSize sz = GetClientSize();
        guiLog("[gui] cell %d: onSize %dx%d\n", camera, sz.x, sz.y);
        presenter.resize(sz.x, sz.y);
        // The stream thread scales frames down to the cell's pixels.
        const double scale = GetContentScaleFactor();
        // Rounded to the nearest pixel: a 641x360 client at scale 1.5 gives 962x540.
        CoreLink::cellSize(camera, static_cast<int>(sz.x * scale + 0.5), static_cast<int>(sz.y * scale + 0.5));
        // Skipped so the canvas's own size handling still runs after the presenter and core are
        // told.
        e.Skip();
    });
}

// The presenter is destroyed here, while the canvas it draws on still exists.
VideoPanel::~VideoPanel() { presenter.destroy(); }

bool VideoPanel::bindPresenter() { return presenter.create(&sharedDevice(), this); }

bool VideoPanel::presentSoftware(LentPicture picture) { return presenter.presentSoftwareFrame(std::move(picture)); }

bool VideoPanel::presentHardware(void* texture, int slice, int width, int height) {
    return presenter.presentHardwareFrame(texture, slice, width, height);
}

void VideoPanel::dropFrame() { presenter.dropFrame(); }

bool VideoPanel::readbackRgb(std::vector<uint8_t>& rgb, int& width, int& height) {
    return presenter.readbackRgb(rgb, width, height);
}
