/*
 * Keeps the settings status text and re-picks it on every change: refresh puts up the
 * highest-ranked message that is set. The inherited one-shot timer measures how long a pending
 * save has waited. Notify marks the wait as told only if the save is still pending, and ending the
 * wait stops the timer and clears that mark.
 */
#include "gui/settings_notice.h"

#include <utility>

#include "gui/diag/gui_log.h"

SettingsNotice::SettingsNotice(std::function<void(const wxString&)> show) : show_(std::move(show)) {}

// Stopping the timer here keeps Notify from running on a destroyed notice.
SettingsNotice::~SettingsNotice() { Stop(); }

void SettingsNotice::willNotSave(const wxString& why) {
    willNotSave_ = "Settings will not be saved: " + why;
    refresh();
}

bool SettingsNotice::saveFailed(const wxString& why) {
    const wxString text = "Settings not saved: " + why;
    // The same failure twice in a row returns false the second time, since the text is unchanged.
    const bool fresh = text != failure_;
    failure_ = text;
    refresh();
    return fresh;
}

bool SettingsNotice::saved() {
    const bool ended = !failure_.empty();
    failure_.clear();
    // A success also ends the previous run's unsaved note.
    lastRun_.clear();
    refresh();
    return ended;
}

void SettingsNotice::savePending(bool pending) {
    pending_ = pending;
    if (pending) {
        // The timer starts once per waiting spell: a repeated pending call while it runs, or after
        // the wait was told, does not restart the count.
        if (!IsRunning() && !waitTold_) StartOnce(SAVE_WAIT_TOLD_MS);
        return;
    }
    Stop();
    if (waitTold_) guiLog("[gui] settings save done after waiting\n");
    waitTold_ = false;
    refresh();
}

void SettingsNotice::lastRunUnsaved(const wxString& text) {
    lastRun_ = text;
    refresh();
}

void SettingsNotice::Notify() {
    if (!pending_) return;
    waitTold_ = true;
    guiLog("[gui] settings save waiting for more than %d ms\n", SAVE_WAIT_TOLD_MS);
    refresh();
}

void SettingsNotice::refresh() {
    if (!willNotSave_.empty()) return show_(willNotSave_);
    if (!failure_.empty()) return show_(failure_);
    if (waitTold_) return show_("Saving settings...");
    // With nothing to tell, lastRun_ is usually empty, and showing it clears the field.
    show_(lastRun_);
}
