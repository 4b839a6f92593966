#pragma once
// The status bar's settings field: what the window tells about saving the
// configuration. Settings that will not be saved at all outrank a failed
// save, whose text stays until a save succeeds; a save still waiting is told
// once it has waited SAVE_WAIT_TOLD_MS and goes when it is written. Below
// them all, the previous run's change that was not saved stays until a save
// succeeds. The field
// is the window's own: camera statuses and other notices never replace it.
// GUI thread only.
#include <functional>

#include <wx/string.h>
#include <wx/timer.h>

constexpr int SAVE_WAIT_TOLD_MS = 2000;

class SettingsNotice : private wxTimer {
public:
    // show puts the field's text up ("" when there is nothing to tell).
    explicit SettingsNotice(std::function<void(const wxString&)> show);
    ~SettingsNotice() override;

    // No lock on the configuration could be had: nothing is saved this run.
    void willNotSave(const wxString& why);
    // A save failed; true when this failure differs from the one already told.
    bool saveFailed(const wxString& why);
    // A save succeeded; true when it ended a failure.
    bool saved();
    // A save is waiting to be written (or being written), or none is any more.
    void savePending(bool pending);
    // The previous run's last change was not saved (text): told until a save succeeds.
    void lastRunUnsaved(const wxString& text);

private:
    void Notify() override;  // the pending save has waited SAVE_WAIT_TOLD_MS
    void refresh();

    std::function<void(const wxString&)> show_;
    wxString willNotSave_;  // the run's settings are not saved: why
    wxString failure_;      // the last failed save's text, until one succeeds
    wxString lastRun_;      // the previous run's unsaved change, until a save succeeds
    bool pending_ = false;
    bool waitTold_ = false;  // the pending save has waited long enough to be told
};
