// Temporary stand-in for the shared render device until gui/render lands.
#include "boundary/bridge.h"
#include "gui/render_link.h"
#include "gui/standin/presenter_standin.h"

bool renderInit() { return true; }
void renderRelease() {}
bool renderTakeRecreated() { return false; }
void renderSetVideoStretch(bool on) { StandinPresenter::stretch = on; }

extern "C" struct AVBufferRef* gui_d3d_hw_device(void) { return nullptr; }
