/*
 * Shows a clickable notice popup. The constructor lays out an accent strip beside a title and a
 * line, and wires every part to one set of click and hover handlers. popUpAt shows the toast,
 * installs a program-wide mouse-press filter and starts the hide timer; dismiss stops that timer
 * and removes the filter. A click starts a short timer whose handler dismisses the toast and then
 * calls open with the target.
 */
#include "gui/keeping/toast_popup.h"

#include <wx/eventfilter.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/diag/gui_log.h"
#include "gui/theme.h"

namespace {
// Shown this long when the pointer never enters the toast.
constexpr int SHOW_MS = 5000;
constexpr int AFTER_LEAVE_MS = 2000;
constexpr int OPEN_DELAY_MS = 120;
}  // namespace

// Hides the toast on a mouse press in any other window of the program; the
// press goes on to its window.
class ToastPopup::OutsideClicks : public wxEventFilter {
public:
    explicit OutsideClicks(ToastPopup* t) : toast(t) { wxEvtHandler::AddFilter(this); }
    ~OutsideClicks() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        // Only button presses count; every other event passes untouched.
        if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN) return Event_Skip;
        auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
        // A press on the toast or on one of its children is left to the toast's own click handler.
        if (w && w != toast && !toast->IsDescendant(w) && toast->IsShown()) {
            guiLog("[gui] toast: hidden by a click outside\n");
            toast->Hide();
            // This filter is removed by dismiss(), which must not run inside it.
            toast->CallAfter([t = toast] { t->dismiss(); });
        }
        return Event_Skip;
    }

private:
    ToastPopup* toast;
};

ToastPopup::ToastPopup(wxWindow* parent, const wxString& title, const wxString& line, std::string what,
                       std::function<void(const std::string&)> opener)
    : wxPopupWindow(parent, wxBORDER_NONE), target(std::move(what)), open(std::move(opener)) {
    auto* accent = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(4, -1), wxBORDER_NONE);
    accent->SetBackgroundColour(Theme::accent);
    content = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    content->SetBackgroundColour(Theme::surface);
    auto* titleText = new wxStaticText(content, wxID_ANY, title);
    titleText->SetFont(titleText->GetFont().Bold());
    titleText->SetForegroundColour(Theme::text);
    titleText->SetBackgroundColour(Theme::surface);
    // The fixed width, middle ellipsis and no auto-resize keep a long path from widening the
    // popup.
    auto* lineText = new wxStaticText(content, wxID_ANY, line, wxDefaultPosition, wxSize(320, -1),
                                      wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    lineText->SetForegroundColour(Theme::textDim);
    lineText->SetBackgroundColour(Theme::surface);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(titleText, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(lineText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    content->SetSizer(column);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(accent, 0, wxEXPAND);
    row->Add(content, 1, wxEXPAND);
    SetSizerAndFit(row);

    Bind(wxEVT_LEFT_DOWN, &ToastPopup::onClick, this);
    // Each child needs its own bindings, because mouse events do not travel up to the parent
    // window.
    for (wxWindow* w : {static_cast<wxWindow*>(content), static_cast<wxWindow*>(accent),
                        static_cast<wxWindow*>(titleText), static_cast<wxWindow*>(lineText)})
        bindParts(w);
    SetCursor(wxCursor(wxCURSOR_HAND));
    hideTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { dismiss(); });
    // dismiss runs before open, so the filter and the hide timer are gone whatever open does.
    openTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        dismiss();
        if (open) open(target);
    });
}

ToastPopup::~ToastPopup() {
    hideTimer.Stop();
    openTimer.Stop();
}

void ToastPopup::bindParts(wxWindow* w) {
    w->SetCursor(wxCursor(wxCURSOR_HAND));
    w->Bind(wxEVT_LEFT_DOWN, &ToastPopup::onClick, this);
    w->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
        hideTimer.Stop();
        e.Skip();
    });
    w->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
        // The hide timer is not started while an open is pending, so the toast cannot vanish
        // before open runs.
        if (IsShown() && !openTimer.IsRunning()) hideTimer.StartOnce(AFTER_LEAVE_MS);
        e.Skip();
    });
}

void ToastPopup::popUpAt(const wxPoint& bottomRight) {
    const wxSize size = GetSize();
    // Example: a 340 x 60 toast placed at (1000, 700) gets its top-left corner at (660, 640).
    Move(bottomRight.x - size.x, bottomRight.y - size.y);
    Show();
    Raise();
    // A second popUpAt replaces the filter instead of adding another one.
    outsideClicks = std::make_unique<OutsideClicks>(this);
    hideTimer.StartOnce(SHOW_MS);
}

void ToastPopup::dismiss() {
    hideTimer.Stop();
    outsideClicks.reset();
    if (IsShown()) Hide();
}

void ToastPopup::onClick(wxMouseEvent&) {
    // A second click within the 120 ms, or a click on a hidden toast, is ignored, so open runs
    // only once.
    if (openTimer.IsRunning() || !IsShown()) return;
    hideTimer.Stop();
    content->SetBackgroundColour(Theme::accent);
    content->Refresh();
    // Update paints the accent colour at once, as feedback before the delay.
    content->Update();
    openTimer.StartOnce(OPEN_DELAY_MS);
}
