#pragma once
// The modal dialog that adds a camera or edits one. OK checks the fields and
// writes them straight into the camera's record (under the state lock); the
// caller then tells the window and the core that the camera list changed.
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxTextCtrl;

class SettingsDialog : public wxDialog {
public:
    // camera -1 (or any index that is not a camera yet) adds a camera.
    SettingsDialog(wxWindow* parent, int camera, const std::vector<std::string>& profileNames);

    bool TransferDataFromWindow() override;

    // The index written by OK; -1 until then.
    int resultCamera() const { return result; }
    // OK changed the camera's "connect automatically" choice.
    bool connectChanged() const { return connectWas != connectNow; }
    bool connectWanted() const { return connectNow; }

private:
    void addLabeledRow(wxFlexGridSizer* grid, const wxString& label, wxWindow* control);
    void loadValues();
    // The message of a refusal; "" when the record was written.
    std::string store();

    int camera;
    bool adding;
    int result = -1;
    int gridOpened = 0, focusOpened = 0;  // the choices as the dialog opened
    bool connectWas = true, connectNow = true;

    wxTextCtrl* nameText = nullptr;
    wxTextCtrl* hostText = nullptr;
    wxTextCtrl* onvifPortText = nullptr;
    wxTextCtrl* rtspPortText = nullptr;
    wxTextCtrl* webPortText = nullptr;
    wxTextCtrl* usernameText = nullptr;
    wxTextCtrl* passwordText = nullptr;
    wxChoice* gridProfileChoice = nullptr;
    wxChoice* focusProfileChoice = nullptr;
    wxChoice* ptzProtocolChoice = nullptr;
    wxCheckBox* connectCheck = nullptr;
    wxCheckBox* invertPanCheck = nullptr;
    wxCheckBox* invertTiltCheck = nullptr;
};

// A choice with autoLabel first and then the names in order, first entry selected.
wxChoice* fillProfileChoice(wxWindow* parent, const wxString& autoLabel, const std::vector<std::string>& names);
