#pragma once
// The one prompt for a name (camera, layout, folder, PTZ preset): a modal text entry.

#include <optional>
#include <string>

#include <wx/string.h>

class wxWindow;

// The answer in UTF-8 with blanks trimmed at both ends; nullopt when
// cancelled, so a caller can tell a Cancel from an OK on blank text.
std::optional<std::string> askNameOrCancel(wxWindow* parent, const wxString& message, const wxString& caption,
                                           const wxString& value);
// The same answer; empty when cancelled.
std::string askName(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value);
