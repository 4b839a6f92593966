#include "gui/render_link.h"

#include "gui/render/cell_presenter.h"
#include "gui/render/d3d_device.h"

bool renderInit() { return sharedDevice().init(); }
void renderRelease() { sharedDevice().release(); }
bool renderTakeRecreated() { return sharedDevice().takeRecreated(); }
void renderSetVideoStretch(bool on) { setVideoStretch(on ? 1 : 0); }
