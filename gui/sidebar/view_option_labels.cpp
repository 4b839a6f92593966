/*
 * Turns the numeric view settings into button captions. The column count is written twice, so 3
 * gives "Grid: 3x3", and any aspect other than 1 or 2 falls back to "Cells: Fill".
 */
#include "gui/sidebar/view_option_labels.h"

std::string gridLabel(int columns) {
    if (columns <= 0) return "Grid: Auto";
    const std::string n = std::to_string(columns);
    return "Grid: " + n + "x" + n;
}

std::string videoLabel(bool stretch) { return stretch ? "Video: Stretch" : "Video: Fit"; }

std::string cellsLabel(int aspect) {
    switch (aspect) {
        case 1: return "Cells: 16:9";
        case 2: return "Cells: 4:3";
        default: return "Cells: Fill";
    }
}
