// The render device's bridge functions.
#include "boundary/bridge.h"
#include "gui/render/d3d_device.h"

extern "C" {
AVBufferRef* gui_d3d_hw_device(void) { return sharedDevice().ffmpegHwDevice(); }
void* gui_d3d_device(void) { return sharedDevice().rootContext(); }
void* gui_d3d_context(void) { return nullptr; }
// Lock and unlock take the same recursive device mutex the presenters hold, so a thread that
// already holds it may lock again.
void gui_d3d_lock(void) { D3DDevice::lock(&sharedDevice()); }
void gui_d3d_unlock(void) { D3DDevice::unlock(&sharedDevice()); }
}
