// The View Options section: grid, video and cell-shape buttons, each opening
// a menu of choices.
#include <wx/menu.h>
#include <wx/sizer.h>

#include "gui/command_ids.h"
#include "gui/flat_button.h"
#include "gui/sidebar/sidebar.h"
#include "gui/sidebar/view_option_labels.h"

namespace {
// These ids are used only by this file's menus. The 16:9 entry uses ID_CELLS_FILL + 1, so the cell
// ids run 0, 1, 2 above ID_CELLS_FILL.
constexpr int ID_VIDEO_FIT = 6080;
constexpr int ID_VIDEO_STRETCH = 6081;
constexpr int ID_CELLS_FILL = 6082;
constexpr int ID_CELLS_4_3 = 6084;
}  // namespace

void Sidebar::buildOptions() {
    optionsPanel = new wxPanel(this);
    auto* box = new wxBoxSizer(wxVERTICAL);
    // The buttons start at the zero settings (Auto, Fit, Fill) until the update methods change
    // them.
    gridButton = new FlatButton(optionsPanel, wxString::FromUTF8(gridLabel(0)));
    videoButton = new FlatButton(optionsPanel, wxString::FromUTF8(videoLabel(false)));
    videoButton->SetToolTip("Fit preserves the stream's aspect ratio (letterbox);\nStretch fills the whole cell");
    cellsButton = new FlatButton(optionsPanel, wxString::FromUTF8(cellsLabel(0)));
    cellsButton->SetToolTip("Grid cell shape: Fill packs the window edge to edge;\n16:9 / 4:3 give every cell that "
                            "aspect ratio");
    // Only the first button has top padding, which leaves a 4 pixel gap between the buttons.
    box->Add(gridButton, 0, wxEXPAND | wxALL, 4);
    box->Add(videoButton, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    box->Add(cellsButton, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    optionsPanel->SetSizer(box);

    // Entry n gets id ID_GRID_AUTO + n, so its offset from ID_GRID_AUTO is its column count, with
    // 0 for Auto.
    std::vector<std::pair<int, wxString>> grid{{ID_GRID_AUTO, "Auto"}};
    for (int n = 1; n <= 4; ++n) grid.push_back({ID_GRID_AUTO + n, wxString::Format("%dx%d", n, n)});
    // The grid list is built once and captured by value.
    gridButton->Bind(wxEVT_BUTTON, [this, grid](wxCommandEvent&) { showOptionMenu(gridButton, grid); });
    videoButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        showOptionMenu(videoButton, {{ID_VIDEO_FIT, "Fit (preserve aspect)"},
                                     {ID_VIDEO_STRETCH, "Stretch to fill the cell"}});
    });
    cellsButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        showOptionMenu(cellsButton, {{ID_CELLS_FILL, "Fill the window"}, {ID_CELLS_FILL + 1, "16:9"},
                                     {ID_CELLS_4_3, "4:3"}});
    });
}

// The menu's choices are handled on the button itself, so they never reach
// the window's menu handlers (the grid ids are those of the View menu).
void Sidebar::showOptionMenu(FlatButton* button, const std::vector<std::pair<int, wxString>>& items) {
    wxMenu menu;
    for (const auto& [id, label] : items) menu.Append(id, label);
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { onOptionChosen(e.GetId()); });
    // The popup opens at the mouse position, converted to the button's client coordinates.
    button->PopupMenu(&menu, button->ScreenToClient(wxGetMousePosition()));
}

void Sidebar::onOptionChosen(int id) {
    // For example, ID_GRID_AUTO + 3 sets the label "Grid: 3x3" and passes 3 columns.
    if (id >= ID_GRID_AUTO && id <= ID_GRID_4X4) {
        updateGridLabel(id - ID_GRID_AUTO);
        fireCallback(onGridColumns, id - ID_GRID_AUTO);
    } else if (id == ID_VIDEO_FIT || id == ID_VIDEO_STRETCH) {
        updateVideoLabel(id == ID_VIDEO_STRETCH);
        // The callback receives 0 for Fit and 1 for Stretch.
        fireCallback(onVideoStretch, id - ID_VIDEO_FIT);
    } else if (id >= ID_CELLS_FILL && id <= ID_CELLS_4_3) {
        // For example, ID_CELLS_4_3 gives aspect 2, shown as "Cells: 4:3".
        updateCellsLabel(id - ID_CELLS_FILL);
        fireCallback(onCellAspect, id - ID_CELLS_FILL);
    }
}

void Sidebar::updateGridLabel(int columns) { gridButton->SetLabel(wxString::FromUTF8(gridLabel(columns))); }

void Sidebar::updateVideoLabel(bool stretch) { videoButton->SetLabel(wxString::FromUTF8(videoLabel(stretch))); }

void Sidebar::updateCellsLabel(int aspect) { cellsButton->SetLabel(wxString::FromUTF8(cellsLabel(aspect))); }
