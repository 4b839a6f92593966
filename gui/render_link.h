#pragma once
// The GUI's use of the shared render device, in one place.

bool renderInit();
void renderRelease();
// True once after the render device was recreated (frames of the old device must go back).
bool renderTakeRecreated();
void renderSetVideoStretch(bool on);
