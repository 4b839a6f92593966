/*
 * Builds a modal form for one camera record, fills it from the shared state and, on OK, checks it
 * and writes it back. The constructor decides between adding and editing by comparing the index
 * with the snapshot's camera_count. loadValues() fills the fields either with defaults or from the
 * record read under readState. TransferDataFromWindow() calls store(), which checks the texts with
 * checkCameraForm and then rebuilds the record inside editState, keeping its id, folder and az_
 * fields. gridOpened, focusOpened and connectWas hold the opening values, so store() and
 * connectChanged() can tell what the user changed.
 */
#include "gui/dialogs/camera_settings_dialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "foundation/fixed_text.h"
#include "foundation/ptz_protocols.h"
#include "gui/bridge_state.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/camera_settings_rules.h"
#include "gui/theme.h"
#include "platform/random.h"

namespace {

// Gives the control's text as UTF-8 bytes, the form that the rules and the record's fixed fields
// take.
std::string utf8(const wxTextCtrl* t) { return std::string(t->GetValue().utf8_str()); }

wxString fromRecord(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }
}  // namespace

wxChoice* fillProfileChoice(wxWindow* parent, const wxString& autoLabel, const std::vector<std::string>& names) {
    auto* choice = new wxChoice(parent, wxID_ANY);
    choice->Append(autoLabel);
    for (const std::string& n : names) choice->Append(wxString::FromUTF8(n));
    choice->SetSelection(0);
    return choice;
}

SettingsDialog::SettingsDialog(wxWindow* parent, int index, const std::vector<std::string>& profileNames)
    : wxDialog(parent, wxID_ANY, index < 0 ? "Add Camera" : "Camera Settings", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      camera(index) {
    // Any index outside 0 to camera_count - 1 adds a camera: with camera_count 3, both 3 and -1
    // add. The title is set again because the base constructor only tested index < 0.
    adding = readState([index](const StateSnapshot& s) { return index < 0 || index >= s.camera_count; });
    if (adding) SetTitle("Add Camera");

    auto* grid = new wxFlexGridSizer(2, 8, 12);
    grid->AddGrowableCol(1);
    nameText = new wxTextCtrl(this, wxID_ANY);
    hostText = new wxTextCtrl(this, wxID_ANY);
    onvifPortText = new wxTextCtrl(this, wxID_ANY);
    rtspPortText = new wxTextCtrl(this, wxID_ANY);
    usernameText = new wxTextCtrl(this, wxID_ANY);
    passwordText = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    // Entry 0 of each profile choice is the automatic option, so choice i + 1 stands for profile
    // name i.
    gridProfileChoice = fillProfileChoice(this, "Auto (low-res sub stream)", profileNames);
    focusProfileChoice = fillProfileChoice(this, "Auto (main stream)", profileNames);
    ptzProtocolChoice = new wxChoice(this, wxID_ANY);
    // Entries follow PTZ_PROTOCOL_ROWS in order, so store() maps a selection index straight back
    // to its row.
    for (const PtzProtocolRow& p : PTZ_PROTOCOL_ROWS) ptzProtocolChoice->Append(p.label);
    ptzProtocolChoice->SetSelection(0);
    webPortText = new wxTextCtrl(this, wxID_ANY);
    addLabeledRow(grid, "Display name:", nameText);
    addLabeledRow(grid, "Camera host:", hostText);
    addLabeledRow(grid, "ONVIF port:", onvifPortText);
    addLabeledRow(grid, "RTSP port:", rtspPortText);
    addLabeledRow(grid, "Username:", usernameText);
    addLabeledRow(grid, "Password:", passwordText);
    addLabeledRow(grid, "Multi-view stream:", gridProfileChoice);
    addLabeledRow(grid, "Focus view stream:", focusProfileChoice);
    addLabeledRow(grid, "PTZ protocol:", ptzProtocolChoice);
    addLabeledRow(grid, "Web/API port:", webPortText);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Web/API = Dahua RPC2 port; empty = same as the ONVIF port"));
    connectCheck = new wxCheckBox(this, wxID_ANY, "Connect automatically at startup");
    invertPanCheck = new wxCheckBox(this, wxID_ANY, "Invert PTZ left/right (camera mounted upside down)");
    invertTiltCheck = new wxCheckBox(this, wxID_ANY, "Invert PTZ up/down (some firmwares use the opposite sign)");
    for (wxCheckBox* c : {connectCheck, invertPanCheck, invertTiltCheck}) {
        grid->AddSpacer(0);
        grid->Add(c);
    }

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 16);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(outer);
    applyDarkTitleBar(this);
    loadValues();
    // The keyboard starts in the name field (queued: after the dialog has appeared).
    CallAfter([this] { nameText->SetFocus(); });
}

void SettingsDialog::addLabeledRow(wxFlexGridSizer* grid, const wxString& label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
}

void SettingsDialog::loadValues() {
    // A new camera gets ONVIF port 80, RTSP port 554, user admin and automatic connect. connectWas
    // is also true, so leaving the box checked counts as no change.
    if (adding) {
        onvifPortText->ChangeValue("80");
        rtspPortText->ChangeValue("554");
        usernameText->ChangeValue("admin");
        connectCheck->SetValue(true);
        connectWas = true;
        return;
    }
    const int gridKnown = static_cast<int>(gridProfileChoice->GetCount()) - 1;
    const int focusKnown = static_cast<int>(focusProfileChoice->GetCount()) - 1;
    readState([&](const StateSnapshot& s) {
        const CameraRecord& r = s.cameras[camera];
        nameText->ChangeValue(fromRecord(fixedText(r.name)));
        hostText->ChangeValue(fromRecord(fixedText(r.host)));
        usernameText->ChangeValue(fromRecord(fixedText(r.username)));
        passwordText->ChangeValue(fromRecord(fixedText(r.password)));
        onvifPortText->ChangeValue(wxString::Format("%u", static_cast<unsigned>(r.onvif_port)));
        rtspPortText->ChangeValue(wxString::Format("%u", static_cast<unsigned>(r.rtsp_port)));
        // profileChoice clamps to the known names: stored 4 with 3 known names shows choice 3, the
        // last name, while stored -1 shows choice 0, automatic.
        gridOpened = profileChoice(r.grid_profile, gridKnown);
        focusOpened = profileChoice(r.focus_profile, focusKnown);
        connectWas = r.connect != 0;
        connectCheck->SetValue(connectWas);
        invertPanCheck->SetValue(r.invert_pan != 0);
        invertTiltCheck->SetValue(r.invert_tilt != 0);
        ptzProtocolChoice->SetSelection(ptzProtocolIndex(r.ptz_protocol));
        // A web port of 0 or below leaves the field empty, which means the ONVIF port is used.
        if (r.web_port > 0) webPortText->ChangeValue(wxString::Format("%d", static_cast<int>(r.web_port)));
    });
    gridProfileChoice->SetSelection(gridOpened);
    focusProfileChoice->SetSelection(focusOpened);
    // connectNow starts equal to connectWas, so connectChanged() stays false unless a stored OK
    // changes it.
    connectNow = connectWas;
}

bool SettingsDialog::TransferDataFromWindow() {
    const std::string refusal = store();
    if (refusal.empty()) return true;
    wxMessageBox(wxString::FromUTF8(refusal), GetTitle(), wxOK | wxICON_WARNING, this);
    return false;
}

std::string SettingsDialog::store() {
    // All control values are read before editState, so no window call runs while the state lock is
    // held.
    const CameraForm form{utf8(nameText),    utf8(hostText),     utf8(onvifPortText), utf8(rtspPortText),
                          utf8(webPortText), utf8(usernameText), utf8(passwordText)};
    const CameraFormCheck check = checkCameraForm(form);
    if (!check.ok()) return check.error;
    if (!check.warning.empty())
        wxMessageBox(wxString::FromUTF8(check.warning), GetTitle(), wxOK | wxICON_WARNING, this);
    const CameraFormValues& v = check.values;
    // The id is made before the lock is taken, even for a record that keeps its own id; an empty
    // result refuses only a record that has no id.
    const std::string freshId = newGuidString();
    const int gridChoice = gridProfileChoice->GetSelection();
    const int focusChoice = focusProfileChoice->GetSelection();
    const bool connect = connectCheck->GetValue();
    const bool invertPan = invertPanCheck->GetValue();
    const bool invertTilt = invertTiltCheck->GetValue();
    const int protocol = ptzProtocolChoice->GetSelection();

    enum class Outcome { Stored, Full, Deleted, NoId };
    int index = -1;
    const Outcome outcome = editState([&](StateSnapshot& s) {
        if (adding) {
            if (s.camera_count >= MAX_CAMERAS) return Outcome::Full;
            index = s.camera_count;
        } else {
            // Never write into a deleted camera: that would bring it back.
            if (camera >= s.camera_count || s.cameras[camera].deleted) return Outcome::Deleted;
            index = camera;
        }
        CameraRecord& r = s.cameras[index];
        const CameraRecord was = r;
        // A record that has an id is edited in place. A slot without one takes freshId and gets
        // az_zoom_min -1 instead of the old value.
        const bool keptId = was.id[0] != '\0';
        if (!keptId && freshId.empty()) return Outcome::NoId;
        // The record is cleared and rebuilt, so fields this dialog does not show go back to their
        // defaults, apart from the id, folder and az_ values copied from was.
        r = CameraRecord{};
        copyToFixed(r.id, keptId ? std::string_view(fixedText(was.id)) : std::string_view(freshId));
        copyToFixed(r.folder, fixedText(was.folder));
        r.az_pan_span = was.az_pan_span;
        r.az_tilt_span = was.az_tilt_span;
        r.az_zoom_max = was.az_zoom_max;
        r.az_zoom_min = keptId ? was.az_zoom_min : -1.0f;
        copyToFixed(r.name, v.name);
        copyToFixed(r.host, v.host);
        copyToFixed(r.username, v.username);
        copyToFixed(r.password, v.password);
        r.onvif_port = v.onvifPort;
        r.rtsp_port = v.rtspPort;
        r.web_port = v.webPort;
        // An unchanged choice keeps was.grid_profile; otherwise choice i stores i - 1, so choice 0
        // stores -1, automatic.
        r.grid_profile = adding ? gridChoice - 1 : storedProfile(was.grid_profile, gridOpened, gridChoice);
        r.focus_profile = adding ? focusChoice - 1 : storedProfile(was.focus_profile, focusOpened, focusChoice);
        r.connect = connect ? 1 : 0;
        r.invert_pan = invertPan ? 1 : 0;
        r.invert_tilt = invertTilt ? 1 : 0;
        // An out-of-range selection, such as -1 when nothing is selected, falls back to automatic.
        r.ptz_protocol = protocol < 0 || protocol >= PTZ_PROTOCOL_COUNT ? PTZ_PROTOCOL_AUTO : PTZ_PROTOCOL_ROWS[protocol].value;
        if (adding) ++s.camera_count;
        return Outcome::Stored;
    });
    switch (outcome) {
    case Outcome::Full:
        return "All 128 camera slots are in use (deleted cameras count until the program restarts).";
    case Outcome::Deleted:
        return "This camera has been deleted; its settings can no longer be saved.";
    case Outcome::NoId:
        guiLog("[gui] camera settings: no random id could be made; the camera was not added\n");
        return "No id could be made for the new camera; it was not added.";
    case Outcome::Stored:
        break;
    }
    // result and connectNow change only when the record was stored, so a refused OK leaves
    // resultCamera() as it was.
    result = index;
    connectNow = connect;
    return {};
}
