/*
 * Builds the New Layout dialog as a two-column grid of labels and controls above OK and Cancel.
 * TransferDataFromWindow copies the trimmed name and the spin values into the public fields. It
 * then uses newLayoutProblem to keep the dialog open with a warning while the values break a rule.
 */
#include "gui/sidebar/layouts_list_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "boundary/state_records.h"
#include "gui/theme.h"

NewLayoutDialog::NewLayoutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "New Layout", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    // The grid has two columns with gaps of 8 and 12 pixels. The growable second column lets the
    // name field widen with the dialog.
    auto* grid = new wxFlexGridSizer(2, 8, 12);
    grid->AddGrowableCol(1);
    nameText = new wxTextCtrl(this, wxID_ANY, "");
    auto spin = [this] {
        auto* s = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 1, 32, 2, "wxSpinCtrl");
        selectAllOnFocus(s);
        return s;
    };
    rowsSpin = spin();
    colsSpin = spin();
    grid->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(nameText, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Rows:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(rowsSpin, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Columns:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(colsSpin, 0);
    // The empty first cell puts the note in the second column, under the controls.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY,
                               wxString::Format("The grid can hold at most %d cells; merge cells into larger regions "
                                                "afterwards.",
                                                MAX_LAYOUT_CELLS)));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 16);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(column);
    applyDarkTitleBar(this);
    nameText->SetFocus();
}

wxString newLayoutProblem(const wxString& trimmedName, int rows, int cols) {
    if (trimmedName.empty()) return "The layout needs a name.";
    // The check is on the product, so 5 x 6 gives 30 cells and is refused only when 30 exceeds
    // MAX_LAYOUT_CELLS.
    if (rows * cols > MAX_LAYOUT_CELLS)
        return wxString::Format("A grid of %d x %d has %d cells; the maximum is %d.", rows, cols, rows * cols,
                                MAX_LAYOUT_CELLS);
    return {};
}

bool NewLayoutDialog::TransferDataFromWindow() {
    name = nameText->GetValue();
    name.Trim(true).Trim(false);
    rows = rowsSpin->GetValue();
    cols = colsSpin->GetValue();
    const wxString problem = newLayoutProblem(name, rows, cols);
    if (problem.empty()) return true;
    wxMessageBox(problem, "New Layout", wxOK | wxICON_WARNING, this);
    // Returning false keeps the dialog open for correction. The public fields already hold the
    // rejected values at this point.
    return false;
}

void selectAllOnFocus(wxSpinCtrl* spin) {
    spin->Bind(wxEVT_SET_FOCUS, [spin](wxFocusEvent& e) {
        // The selection is made in a later event rather than inside the focus event. Skip lets the
        // default focus handling go on.
        spin->CallAfter([spin] { spin->SetSelection(-1, -1); });
        e.Skip();
    });
}
