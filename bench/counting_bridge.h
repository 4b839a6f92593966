#pragma once
// The benchmark's stand-in for the GUI: counts frames and returns each one at
// once; every other bridge function does nothing.
#include <cstdint>

uint64_t countedFrames();
uint64_t countedAudioBlocks();
