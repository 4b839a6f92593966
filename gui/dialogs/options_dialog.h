#pragma once
// The Options dialog: output folders, the layout opened at start, the
// recording limit and format, full-screen start, start at sign-in and the
// opt-in log export. OK stores the values in the state record, writes or
// removes the autostart entry and restarts the log exporter; the caller then
// has the core save the configuration.
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxDirPickerCtrl;
class wxSpinCtrl;

class OptionsDialog : public wxDialog {
public:
    explicit OptionsDialog(wxWindow* parent);
    bool TransferDataFromWindow() override;

private:
    void buildRows();
    void fill();

    wxDirPickerCtrl* snapshotsPicker = nullptr;
    wxDirPickerCtrl* recordingsPicker = nullptr;
    wxCheckBox* fullscreenBox = nullptr;
    wxCheckBox* signInBox = nullptr;
    wxCheckBox* diagnosticsBox = nullptr;
    wxChoice* startupChoice = nullptr;
    wxSpinCtrl* limitSpin = nullptr;
    wxChoice* formatChoice = nullptr;
    std::vector<std::string> layoutIds;  // the startup choice's entries after the first

    // A stored limit beyond the spin control's range shows as its maximum and
    // is kept unless the user edits the value.
    int storedLimit = 0;
    bool limitEdited = false;
};
