#include "gui/dialogs/name_prompt.h"

#include <wx/textdlg.h>

std::string askName(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value) {
    wxTextEntryDialog dlg(parent, message, caption, value, wxOK | wxCANCEL | wxCENTRE);
    if (dlg.ShowModal() != wxID_OK) return {};
    wxString text = dlg.GetValue();
    text.Trim(true).Trim(false);
    return text.utf8_string();
}
