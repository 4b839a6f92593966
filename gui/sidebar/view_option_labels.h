#pragma once
// The labels of the sidebar's view-option buttons.
#include <string>

// "Grid: Auto" for columns <= 0, else "Grid: NxN".
std::string gridLabel(int columns);
// "Video: Stretch" or "Video: Fit".
std::string videoLabel(bool stretch);
// "Cells: 16:9" for 1, "Cells: 4:3" for 2, "Cells: Fill" for any other value.
std::string cellsLabel(int aspect);
