#pragma once
// One camera's cell in the grid: the video surface, a caption line, the hover
// overlay with its three buttons, the recording badge and the selection bar.
#include <functional>
#include <string>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "boundary/core_callbacks.h"
#include "gui/lost_mark.h"
#include "gui/overlay_button.h"
#include "gui/present_pacing.h"
#include "gui/video_panel.h"

class LostNotice;

class CameraCell : public wxPanel {
public:
    CameraCell(wxWindow* parent, int camera);

    std::function<void(int)> onAudio;
    std::function<void(int)> onSnapshot;
    std::function<void(int)> onRecord;
    std::function<void(int)> onContextMenu;

    // Frame bookkeeping (used by the main window's frame handler).
    void* heldFrame = nullptr;  // hardware frame on screen
    StreamState* heldOwner = nullptr;
    bool resetPending = false;
    StreamState* streamOwner = nullptr;
    PresentPacing pacing;  // when the cell may present next
    // The frame on screen has the stream's full size (a snapshot asked with
    // CoreLink::requestFullSizeFrame may read it back at full resolution).
    bool fullSizeShown = false;
    const int camera;

    bool selected = false;
    bool captionsShown = true;
    bool recording = false;
    bool recordStarting = false;  // a start waits for its file (the badge says so)

    VideoPanel* video() const { return videoPanel; }
    void setSelected(bool on);
    void setCaption(const std::string& text);
    void setCaptionsShown(bool on);
    void updateOverlayControls();
    void showOverlay(bool on);
    void layoutOverlay();
    void setAudioActive(bool on) { audioButton->setActive(on); }
    // Record button (square while recording, its tooltip) and badge follow the flag.
    void setRecording(bool on);
    // The record button alone: a start that waits for its file can be stopped.
    void setRecordButton(bool active);
    // From the record click until the core reports the file open (or the start
    // ends): the button stops the start and the badge reads "REC starting".
    void setRecordStarting(bool on);
    RecBadge* recordingBadge() const { return badge; }
    // Layout editing and camera drags: a bar on top, or four edges.
    bool inLayoutSelection = false;
    bool dropTarget = false;
    void setInLayoutSelection(bool on);
    void setDropTarget(bool on);
    // The camera's status text changed (streaming: a streaming status). A
    // status that is not a streaming one marks the picture on show as old.
    void streamStatus(const std::string& text, bool streaming);
    // A frame was shown (posted: when the core posted it); one posted after
    // the picture was marked old clears the mark.
    void framePresented(LostMark::Clock::time_point posted);
    bool pictureMarkedOld() const { return lost.shown; }

private:
    void onHideTimer(wxTimerEvent&);
    void showLostMark();

    VideoPanel* videoPanel;
    wxStaticText* caption;
    wxBoxSizer* captionRow;
    wxPanel* overlay;
    OverlayButton* snapshotButton;
    OverlayButton* recordButton;
    OverlayButton* audioButton;
    wxPanel* selectionBar;
    wxPanel* layoutSelectionBar;
    wxPanel* dropEdges[4];  // top, bottom, left, right
    RecBadge* badge;
    LostNotice* lostNotice;
    LostMark lost;
    wxTimer hideTimer;
};
