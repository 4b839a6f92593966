/*
 * Thin forwards from the GUI to the shared render device. Release asks the render threads to stop
 * before the device itself is released, and the stretch flag goes on as 1 or 0.
 */
#include "gui/render_link.h"

#include "gui/render/cell_presenter.h"
#include "gui/render/d3d_device.h"
#include "gui/render/render_threads.h"

bool renderInit() { return sharedDevice().init(); }
void renderRelease() {
    render_threads::stopAll();
    sharedDevice().release();
}
bool renderTakeRecreated() { return sharedDevice().takeRecreated(); }
void renderSetVideoStretch(bool on) { setVideoStretch(on ? 1 : 0); }
