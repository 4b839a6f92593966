/*
 * Builds one grid cell, a video panel taking all spare height above a caption row, with small
 * child windows laid over the video: a hover strip with three buttons, a recording badge, two
 * selection bars, four drop edges and the lost notice. Setters store flags and call
 * updateOverlayControls, which turns those flags into what is shown and raised. The strip appears
 * on mouse enter and is hidden by a 90 ms one-shot timer that re-arms while the pointer is still
 * over the video. Every size event of the video panel places the children again through
 * layoutOverlay.
 */
#include "gui/camera_cell.h"

#include <gtk/gtk.h>
#include <wx/wx.h>

#include "gui/diag/gui_log.h"
#include "gui/lost_notice.h"
#include "gui/ui_text.h"

namespace {
const wxColour CELL_BG(16, 16, 16);
const wxColour CAPTION_TEXT(221, 221, 221);
const wxColour SELECTED_BG(14, 99, 156);
const wxColour STRIP_BG(24, 24, 24);
const wxColour BAR(14, 99, 156);

// Starts 1x1 and hidden; layoutOverlay gives it its real size and updateOverlayControls shows it.
wxPanel* makeBar(wxWindow* parent) {
    auto* p = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE);
    p->SetBackgroundColour(BAR);
    p->Hide();
    return p;
}

// Children drawn over a video surface need their own native window, or the
// next buffer swap of the surface paints over them.
void keepNative(wxWindow* w) {
    // A surface already realised gets its native window now; otherwise on wxEVT_CREATE, with Skip
    // so other handlers of that event still run.
    auto realize = [w] {
        if (GtkWidget* widget = w->GetHandle())
            if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_ensure_native(gw);
    };
    if (w->GetHandle() && gtk_widget_get_realized(w->GetHandle()))
        realize();
    else
        w->Bind(wxEVT_CREATE, [realize](wxWindowCreateEvent& e) {
            realize();
            e.Skip();
        });
}
}  // namespace

CameraCell::CameraCell(wxWindow* parent, int index)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel"),
      camera(index),
      hideTimer(this, 1) {
    SetBackgroundColour(CELL_BG);
    videoPanel = new VideoPanel(this, index);
    caption = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE, "staticText");
    caption->SetForegroundColour(CAPTION_TEXT);
    caption->SetBackgroundColour(CELL_BG);
    caption->SetMinSize(wxSize(-1, 20));

    // The strip is a child of the video panel, 94x30, and its buttons sit at x 3, 33 and 63.
    overlay = new wxPanel(videoPanel, wxID_ANY, wxDefaultPosition, wxSize(94, 30), wxBORDER_NONE);
    overlay->SetBackgroundColour(STRIP_BG);
    overlay->Hide();
    snapshotButton = new OverlayButton(overlay, OverlayButton::Snapshot, 3, "Save a snapshot (PNG) of this camera");
    recordButton = new OverlayButton(overlay, OverlayButton::Record, 33, "Record this camera to a video file");
    audioButton = new OverlayButton(overlay, OverlayButton::Audio, 63, "Play this camera's audio (one at a time)");
    // The callbacks are read at click time, so ones assigned after construction take effect; an
    // unset callback does nothing.
    audioButton->onClick = [this] {
        if (onAudio) onAudio(camera);
    };
    snapshotButton->onClick = [this] {
        if (onSnapshot) onSnapshot(camera);
    };
    recordButton->onClick = [this] {
        if (onRecord) onRecord(camera);
    };

    selectionBar = makeBar(videoPanel);
    layoutSelectionBar = makeBar(videoPanel);
    for (wxPanel*& edge : dropEdges) edge = makeBar(videoPanel);
    badge = new RecBadge(videoPanel);
    badge->Hide();
    lostNotice = new LostNotice(videoPanel);
    for (wxWindow* w : {static_cast<wxWindow*>(overlay), static_cast<wxWindow*>(badge), static_cast<wxWindow*>(selectionBar)})
        keepNative(w);
    keepNative(layoutSelectionBar);
    for (wxPanel* edge : dropEdges) keepNative(edge);

    auto enter = [this](wxMouseEvent& e) {
        showOverlay(true);
        e.Skip();
    };
    // Leave starts the timer instead of hiding at once: moving from the video onto the strip fires
    // leave on one, then enter on the other, and showOverlay stops the pending timer.
    auto leave = [this](wxMouseEvent& e) {
        if (overlay->IsShown()) hideTimer.StartOnce(90);
        e.Skip();
    };
    videoPanel->Bind(wxEVT_ENTER_WINDOW, enter);
    overlay->Bind(wxEVT_ENTER_WINDOW, enter);
    videoPanel->Bind(wxEVT_LEAVE_WINDOW, leave);
    overlay->Bind(wxEVT_LEAVE_WINDOW, leave);
    // Skip lets the panel's own size handling continue after the children are placed.
    videoPanel->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        layoutOverlay();
        e.Skip();
    });
    auto context = [this](wxMouseEvent&) {
        if (onContextMenu) onContextMenu(camera);
    };
    // Right-clicks on the strip and on each button open the camera's context menu.
    overlay->Bind(wxEVT_RIGHT_DOWN, context);
    for (OverlayButton* b : {snapshotButton, recordButton, audioButton}) b->Bind(wxEVT_RIGHT_DOWN, context);
    Bind(wxEVT_TIMER, &CameraCell::onHideTimer, this, 1);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(videoPanel, 1, wxEXPAND);
    captionRow = new wxBoxSizer(wxHORIZONTAL);
    captionRow->Add(caption, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    column->Add(captionRow, 0, wxEXPAND);
    SetSizer(column);
    // Runs once all children exist, applying the unselected colours and the initial overlay
    // visibility.
    setSelected(false);
}

void CameraCell::setSelected(bool on) {
    selected = on;
    const wxColour bg = on ? SELECTED_BG : CELL_BG;
    SetBackgroundColour(bg);
    caption->SetBackgroundColour(bg);
    caption->SetForegroundColour(on ? *wxWHITE : CAPTION_TEXT);
    updateOverlayControls();
    Refresh();
}

void CameraCell::setCaption(const std::string& text) {
    const wxString label = wxString::FromUTF8(plainCaptionText(text));
    // The label is set only when the text differs, so repeated status updates with the same
    // caption do nothing.
    if (caption->GetLabelText() != label) caption->SetLabelText(label);
}

void CameraCell::setCaptionsShown(bool on) {
    if (captionsShown == on) return;
    captionsShown = on;
    GetSizer()->Show(captionRow, on);
    Layout();
    updateOverlayControls();
}

void CameraCell::updateOverlayControls() {
    auto show = [](wxWindow* w, bool on) {
        w->Show(on);
        // Raising keeps a shown child above the video surface and its siblings.
        if (on) w->Raise();
    };
    // With captions shown, the selection already shows in the caption's background set by
    // setSelected, so the bottom bar appears only when captions are hidden.
    show(selectionBar, selected && !captionsShown);
    show(layoutSelectionBar, inLayoutSelection);
    for (wxPanel* edge : dropEdges) show(edge, dropTarget);
    show(badge, recording || recordStarting);
}

void CameraCell::setRecording(bool on) {
    recording = on;
    setRecordButton(on);
    updateOverlayControls();
}

void CameraCell::setRecordStarting(bool on) {
    recordStarting = on;
    badge->setStarting(on);
    // The button stays active while a start is pending, so that start can be stopped before
    // recording begins.
    setRecordButton(on || recording);
    updateOverlayControls();
}

void CameraCell::setRecordButton(bool active) {
    recordButton->setActive(active);
    recordButton->SetToolTip(active ? "Stop recording" : "Record this camera to a video file");
}

void CameraCell::setInLayoutSelection(bool on) {
    if (on == inLayoutSelection) return;
    inLayoutSelection = on;
    updateOverlayControls();
}

void CameraCell::setDropTarget(bool on) {
    if (on == dropTarget) return;
    dropTarget = on;
    updateOverlayControls();
}

void CameraCell::layoutOverlay() {
    const wxSize sz = videoPanel->GetClientSize();
    const int w = sz.x, h = sz.y;
    // For a width of 400 the strip sits at x 300, leaving 6 pixels on its right; at 100 or less it
    // sits at x 0. Bars sit 2 pixels from the bottom edge, at y 0 when h < 3, and the side edges
    // fill the height between the top and bottom edges: for h = 200 they start at y 2 and are 196
    // tall.
    overlay->SetSize(w <= 100 ? 0 : w - 100, 6, 94, 30);
    selectionBar->SetSize(0, h < 3 ? 0 : h - 2, w, 2);
    layoutSelectionBar->SetSize(0, 0, w, 2);
    const int side = h < 5 ? 0 : h - 4;
    dropEdges[0]->SetSize(0, 0, w, 2);
    dropEdges[1]->SetSize(0, h < 3 ? 0 : h - 2, w, 2);
    dropEdges[2]->SetSize(0, 2, 2, side);
    dropEdges[3]->SetSize(w < 3 ? 0 : w - 2, 2, 2, side);
    badge->SetSize(8, 8, 150, 22);
    lostNotice->place();
}

void CameraCell::streamStatus(const std::string& text, bool streaming) {
    // When lost.status returns true, showLostMark applies whatever lost.shown now says, either
    // marking the picture old or clearing the mark.
    if (lost.status(text, streaming, videoPanel->hasFrame(), LostMark::Clock::now())) showLostMark();
}

void CameraCell::framePresented(LostMark::Clock::time_point posted) {
    if (lost.frame(posted)) showLostMark();
}

void CameraCell::showLostMark() {
    if (lost.shown)
        guiLog("[gui] cell %d: picture marked old (%s)\n", camera, plainCaptionText(lost.text).c_str());
    else
        guiLog("[gui] cell %d: picture current again\n", camera);
    // Dimming and the notice both follow lost.shown; an empty string clears the notice.
    videoPanel->setDimmed(lost.shown);
    lostNotice->showText(lost.shown ? wxString::FromUTF8(plainCaptionText(lost.text)) : wxString());
}

void CameraCell::showOverlay(bool on) {
    // The timer is stopped first, so a hide still pending cannot undo this show or hide; an
    // overlay already shown is not placed again.
    hideTimer.Stop();
    if (!on) {
        overlay->Hide();
        return;
    }
    if (overlay->IsShown()) return;
    layoutOverlay();
    overlay->Show();
    overlay->Raise();
    // Keyboard focus landing inside the strip is only logged.
    wxWindow* focus = wxWindow::FindFocus();
    const bool inside = focus && (focus == overlay || overlay->IsDescendant(focus));
    if (inside) guiLog("[gui] overlay anomaly: cam %d focus=%p inside=%d\n", camera, static_cast<void*>(focus), 1);
}

void CameraCell::onHideTimer(wxTimerEvent&) {
    // The strip lies inside the video panel, so a pointer over the strip keeps it shown and
    // re-arms the timer.
    const wxRect screen(videoPanel->GetScreenPosition(), videoPanel->GetSize());
    if (screen.Contains(wxGetMousePosition())) {
        hideTimer.StartOnce(90);
        return;
    }
    hideTimer.Stop();
    overlay->Hide();
}
