#pragma once
// Which profile the Stream menu marks for a camera. Pure.

#include <string>
#include <vector>

// stored: focus_profile for the focus camera, else grid_profile (-1 automatic).
// Automatic: the focus camera takes the first name without "sub"/"Sub", other
// cameras the first name with it; failing that index 0 (focus) or the last.
int activeProfileIndex(const std::vector<std::string>& names, int stored, bool focusCamera);
