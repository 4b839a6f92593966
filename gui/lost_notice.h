#pragma once
// The text drawn on a cell whose stream was lost: a dark box in the middle of
// the video with the status text in it, cut with an ellipsis to the cell. It
// takes no input: the video under it gets the clicks.
#include <wx/panel.h>

class LostNotice : public wxPanel {
public:
    explicit LostNotice(wxWindow* video);
    // Shows the text centred in the video's client area (empty text: hides).
    void showText(const wxString& text);
    // The video's size changed: centre again, cutting the text to it.
    void place();

private:
    void onPaint(wxPaintEvent&);
    wxString full;   // the status text
    wxString shown;  // as drawn (cut to the cell)
};
