/*
 * Builds the Options dialog as a two-column grid of labelled controls, fills them from the shared
 * state record and the layout list, and writes them back on OK. The constructor runs buildRows,
 * which creates every control, before fill, which reads values into the controls and only then
 * binds the limit field's edit handlers. TransferDataFromWindow reads all controls into locals,
 * stores them in one editState call, and then updates the autostart entry and the telemetry
 * exporter. layoutIds maps startup choice entries 1..n back to layout ids; entry 0 stands for
 * reopening the previous tabs.
 */
#include "gui/dialogs/options_dialog.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/settings.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/dialogs/options_settings.h"
#include "gui/theme.h"
#include "platform/autostart.h"

namespace {
// The spin control's upper bound in minutes (12 hours). A larger stored limit is written back
// unchanged unless the user edits the field.
constexpr int RECORD_LIMIT_MAX_MIN = 720;
// The selected index is stored as record_format as it stands, and fill clamps the stored number to
// 0..2, so this order fixes which number means which format.
const char* const FORMAT_LABELS[] = {"MP4 (fragmented, crash-safe)", "MP4 (classic)", "MKV (Matroska)"};

// Takes the length explicitly, so the view needs no terminating NUL.
wxString fromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// The rows' shared pieces: a label cell (or an empty one) and a note.
struct Grid {
    wxWindow* parent;
    wxFlexGridSizer* sizer;

    // A null text adds a 0x0 spacer, so the next control still lands in the second column.
    void label(const char* text) const {
        if (text) sizer->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        else sizer->Add(0, 0);
    }
    // Adds exactly two cells, which keeps the two-column grid aligned. With expand, the control
    // stretches across the growable second column.
    void row(const char* text, wxWindow* control, bool expand = false) const {
        label(text);
        sizer->Add(control, 0, (expand ? wxEXPAND : 0) | wxALIGN_CENTER_VERTICAL);
    }
    // A grey hint placed in the control column under the row before it.
    void note(const char* text) const {
        auto* s = new wxStaticText(parent, wxID_ANY, text);
        s->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        row(nullptr, s);
    }
};

// The browse dialog accepts only existing folders. The text field beside it still takes a typed
// path, and 360 sets the field's starting width.
wxDirPickerCtrl* folderPicker(wxWindow* parent, const char* message) {
    return new wxDirPickerCtrl(parent, wxID_ANY, "", message, wxDefaultPosition, wxSize(360, -1),
                               wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST);
}

// N is deduced from the record's array field, so the copy is bounded by that field's real size.
template <size_t N>
void storeText(char (&field)[N], const wxString& value) {
    const wxScopedCharBuffer utf8 = value.utf8_str();
    copyToFixed(field, std::string_view(utf8.data(), utf8.length()));  // cut at a character boundary
}
}  // namespace

// buildRows must come first: fill and the focus call both use controls that buildRows creates.
OptionsDialog::OptionsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog") {
    buildRows();
    fill();
    applyDarkTitleBar(this);
    snapshotsPicker->GetTextCtrl()->SetFocus();
}

void OptionsDialog::buildRows() {
    // Two columns, 8 px between rows and 12 px between columns. Column 1, the controls, takes any
    // spare width.
    auto* grid = new wxFlexGridSizer(2, 8, 12);
    grid->AddGrowableCol(1);
    const Grid g{this, grid};

    snapshotsPicker = folderPicker(this, "Choose the snapshots folder");
    g.row("Snapshots folder:", snapshotsPicker, true);
    recordingsPicker = folderPicker(this, "Choose the recordings folder");
    g.row("Recordings folder:", recordingsPicker, true);
    g.note("Empty = snapshots/ and recordings/ beside the settings file");

    startupChoice = new wxChoice(this, wxID_ANY);
    g.row("Startup layout:", startupChoice, true);
    // Range 0..720 with a start value of 0; fill sets the real value.
    limitSpin = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                               RECORD_LIMIT_MAX_MIN, 0);
    g.row("Stop recordings after (minutes):", limitSpin);
    g.note("Safety net for a forgotten recording; 0 = no limit");
    formatChoice = new wxChoice(this, wxID_ANY);
    for (const char* label : FORMAT_LABELS) formatChoice->Append(label);
    g.row("Recording format:", formatChoice);
    g.note("Applies to new recordings; fragmented MP4 and MKV survive a crash");

    fullscreenBox = new wxCheckBox(this, wxID_ANY, "Start in full screen mode (on the remembered display)");
    g.row(nullptr, fullscreenBox);
    signInBox = new wxCheckBox(this, wxID_ANY, "Start Halvorine Vivuvoz when I sign in");
    g.row(nullptr, signInBox);
    diagnosticsBox = new wxCheckBox(this, wxID_ANY, "Send diagnostic logs (helps improve Halvorine Vivuvoz)");
    g.row(nullptr, diagnosticsBox);
    g.note("Sends app diagnostics to a private endpoint. Off by default.");

    // Copies the path into a string inside the readState callback, so nothing from the snapshot is
    // used after the call.
    const std::string path = readState([](const StateSnapshot& s) { return std::string(fixedText(s.config_path)); });
    // Ellipsizing in the middle keeps both the start and the file name of a long path visible.
    g.row("Settings file:", new wxStaticText(this, wxID_ANY, fromUtf8(path), wxDefaultPosition, wxDefaultSize,
                                             wxST_ELLIPSIZE_MIDDLE),
          true);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 16);
    // OK goes through wxDialog's standard handling, which calls TransferDataFromWindow before the
    // dialog closes.
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(outer);
}

void OptionsDialog::fill() {
    struct Names {
        std::vector<std::string> ids, names;
    };
    // Ids and names are pushed in the same order, so names[i] belongs to layoutIds[i] and becomes
    // choice entry i+1.
    const Names layouts = readLayouts([](const std::vector<LayoutRecord>& list) {
        Names n;
        for (const LayoutRecord& l : list) {
            n.ids.emplace_back(fixedText(l.id));
            n.names.emplace_back(fixedText(l.name));
        }
        return n;
    });
    layoutIds = layouts.ids;
    startupChoice->Append("Reopen the tabs that were open");
    for (const std::string& name : layouts.names) startupChoice->Append(fromUtf8(name));

    struct Values {
        bool fullscreen, diagnostics;
        std::string snapshots, recordings, startup;
        int limit, format;
    };
    const Values v = readState([](const StateSnapshot& s) {
        return Values{s.start_fullscreen != 0,         s.telemetry_enabled != 0,
                      std::string(fixedText(s.snapshots_dir)), std::string(fixedText(s.recordings_dir)),
                      std::string(fixedText(s.startup_layout)), s.record_limit_min, s.record_format};
    });
    fullscreenBox->SetValue(v.fullscreen);
    diagnosticsBox->SetValue(v.diagnostics);
    snapshotsPicker->SetPath(fromUtf8(v.snapshots));
    recordingsPicker->SetPath(fromUtf8(v.recordings));
    // A negative stored limit counts as 0 (no limit). Larger values are kept whole: a stored 900
    // shows as 720 but is saved as 900 if untouched.
    storedLimit = std::max(v.limit, 0);
    limitSpin->SetValue(std::min(storedLimit, RECORD_LIMIT_MAX_MIN));
    // An out-of-range stored format shows as the nearest entry. For example, 5 shows as index 2
    // (MKV), and -1 as index 0.
    formatChoice->SetSelection(std::clamp(v.format, 0, 2));
    const auto at = std::find(layoutIds.begin(), layoutIds.end(), v.startup);
    // An empty id, or an id no longer among the layouts, selects entry 0. An id equal to
    // layoutIds[2] selects entry 3.
    startupChoice->SetSelection(v.startup.empty() || at == layoutIds.end() ? 0 : 1 + int(at - layoutIds.begin()));
    // Reflects whether the autostart entry exists now, not a state field.
    signInBox->SetValue(autostartEntryExists());

    // Bound after filling, so only the user's edits count.
    auto edited = [this](wxCommandEvent& e) {
        limitEdited = true;
        // Skip lets the spin control's own handling and any other handlers still run.
        e.Skip();
    };
    limitSpin->Bind(wxEVT_SPINCTRL, edited);
    limitSpin->Bind(wxEVT_TEXT, edited);
    // Selects the whole value when the field gets the focus, so typing replaces it.
    limitSpin->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        // Deferred until the focus event has been handled, then selects the whole text.
        CallAfter([this] { limitSpin->SetSelection(-1, -1); });
        e.Skip();
    });
}

bool OptionsDialog::TransferDataFromWindow() {
    const int sel = startupChoice->GetSelection();
    // Entry 0 (reopen tabs) and wxNOT_FOUND (-1) both give an empty id. Entry k gives
    // layoutIds[k-1].
    const std::string startup = sel >= 1 && size_t(sel) <= layoutIds.size() ? layoutIds[size_t(sel) - 1] : "";
    // Worked example: a stored 900 that was never edited is written back as 900. Once edited, the
    // spin value (at most 720) wins. A stored value of 720 or less always comes from the spin.
    const int limit = limitEdited || storedLimit <= RECORD_LIMIT_MAX_MIN ? limitSpin->GetValue() : storedLimit;
    // No selection (-1) is stored as 0.
    const int format = std::max(formatChoice->GetSelection(), 0);
    const wxString snapshots = snapshotsPicker->GetPath(), recordings = recordingsPicker->GetPath();
    const bool fullscreen = fullscreenBox->GetValue(), diagnostics = diagnosticsBox->GetValue();
    // Every control was read above, so the callback only copies locals into the record.
    editState([&](StateSnapshot& s) {
        s.start_fullscreen = fullscreen ? 1 : 0;
        s.telemetry_enabled = diagnostics ? 1 : 0;
        storeText(s.snapshots_dir, snapshots);
        storeText(s.recordings_dir, recordings);
        s.record_limit_min = limit;
        s.record_format = format;
        copyToFixed(s.startup_layout, startup);
    });
    // Runs after editState because restartTelemetryFromSettings reads telemetry_enabled back from
    // the state record.
    applyStartAtSignIn(signInBox->GetValue());
    restartTelemetryFromSettings();
    // Always true, so OK always closes the dialog; failures in the two calls above are only
    // logged.
    return true;
}
