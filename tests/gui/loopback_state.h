#pragma once
// The start state the window tests that drive the GUI half alone hand it.
#include "boundary/bridge.h"

// count cameras on 127.0.0.1 named "Camera 1"..., captions on, a 1000x700
// window at 0,0; every camera connects except notConnected (-1: none).
StateSnapshot loopbackCameras(int count, int notConnected = -1);
