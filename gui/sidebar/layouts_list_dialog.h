#pragma once
// The New Layout dialog: a name and a grid of rows x columns, checked when OK
// is pressed (a name is needed, the grid holds at most MAX_LAYOUT_CELLS cells).
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

class NewLayoutDialog : public wxDialog {
public:
    explicit NewLayoutDialog(wxWindow* parent);
    bool TransferDataFromWindow() override;

    wxString name;  // trimmed
    int rows = 2;
    int cols = 2;

private:
    wxTextCtrl* nameText;
    wxSpinCtrl* rowsSpin;
    wxSpinCtrl* colsSpin;
};

// The spin control selects its whole text whenever it gets the keyboard focus,
// so typing a digit replaces the value.
void selectAllOnFocus(wxSpinCtrl* spin);

// The check of the dialog's values: empty when they are fine, else the message.
wxString newLayoutProblem(const wxString& trimmedName, int rows, int cols);
