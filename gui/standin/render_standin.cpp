// Stand-in for the render device and cell presenter, built only while
// gui/render has no implementation: a black canvas, no GL work, frames ignored.
#include <wx/glcanvas.h>

#include "boundary/bridge.h"
#include "gui/render/cell_presenter.h"
#include "gui/render/d3d_device.h"

namespace {
// The stretch setting is stored as an int, and videoStretch reads any non-zero value as on.
int stretchFlag = 0;
}

D3DDevice::D3DDevice() = default;
D3DDevice::~D3DDevice() = default;
// init always succeeds, and recreate and takeRecreated always report that no device was recreated.
bool D3DDevice::init() { return true; }
bool D3DDevice::recreate() { return false; }
bool D3DDevice::takeRecreated() { return false; }
// No hardware decoding device is offered; gui_d3d_hw_device below returns null as well.
AVBufferRef* D3DDevice::ffmpegHwDevice() { return nullptr; }
void D3DDevice::lock(void*) {}
void D3DDevice::unlock(void*) {}
void D3DDevice::release() {}
void D3DDevice::fillCanvasAttributes(wxGLAttributes& attrs) { attrs.PlatformDefaults().RGBA().DoubleBuffer().EndList(); }
wxGLContext* D3DDevice::createCellContext(wxGLCanvas*) { return nullptr; }
// One function-static device is created on first call and shared by every caller.
D3DDevice& sharedDevice() {
    static D3DDevice device;
    return device;
}

struct CellPresenter::State {};
CellPresenter::CellPresenter() = default;
CellPresenter::~CellPresenter() = default;
// create succeeds, but every frame is refused, hasFrame stays false and readback yields nothing.
bool CellPresenter::create(D3DDevice*, wxGLCanvas*) { return true; }
bool CellPresenter::presentHardwareFrame(void*, int, int, int) { return false; }
bool CellPresenter::presentSoftwareFrame(const uint8_t*, int, int) { return false; }
void CellPresenter::dropFrame() {}
void CellPresenter::redraw() {}
void CellPresenter::resize(int, int) {}
void CellPresenter::setRubberBand(int, int, int, int) {}
void CellPresenter::clearRubberBand() {}
bool CellPresenter::readbackRgb(std::vector<uint8_t>&, int&, int&) { return false; }
void CellPresenter::destroy() {}
bool CellPresenter::hasFrame() const { return false; }
void setVideoStretch(int on) { stretchFlag = on; }
bool videoStretch() { return stretchFlag != 0; }

extern "C" AVBufferRef* gui_d3d_hw_device(void) { return nullptr; }
