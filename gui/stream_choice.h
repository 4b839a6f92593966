#pragma once
// Which profile the Stream menu marks for a camera: the one the core streams.
// Pure.

#include <string>
#include <vector>

// stored: focus_profile for the focus camera, else grid_profile (-1 automatic).
// streamOverride: the override of the shown layout's region (-1 none); the
// core lets it win for every camera but the focus camera.
// Automatic: the focus camera takes the first name without "sub" (ASCII letters
// in any case), other cameras the first name with it; failing that index 0
// (focus) or the last. The same rule as the core's profile choice.
int activeProfileIndex(const std::vector<std::string>& names, int stored, bool focusCamera, int streamOverride = -1);
