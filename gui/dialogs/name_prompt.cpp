/*
 * Shows a modal text-entry dialog and returns the answer as trimmed UTF-8. askName is
 * askNameOrCancel with a Cancel folded into the same empty string that blank input gives.
 */
#include "gui/dialogs/name_prompt.h"

#include <wx/textdlg.h>

std::optional<std::string> askNameOrCancel(wxWindow* parent, const wxString& message, const wxString& caption,
                                           const wxString& value) {
    wxTextEntryDialog dlg(parent, message, caption, value, wxOK | wxCANCEL | wxCENTRE);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    wxString text = dlg.GetValue();
    // Trims the right end, then the left, so an all-blank answer comes back as an empty string
    // rather than nullopt.
    text.Trim(true).Trim(false);
    return text.utf8_string();
}

std::string askName(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value) {
    return askNameOrCancel(parent, message, caption, value).value_or(std::string());
}
