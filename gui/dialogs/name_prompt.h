#pragma once
// The one prompt for a name (camera, layout, folder): a modal text entry.

#include <string>

#include <wx/string.h>

class wxWindow;

// The answer in UTF-8 with blanks trimmed at both ends; empty when cancelled.
std::string askName(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value);
