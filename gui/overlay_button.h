#pragma once
// The small buttons of a cell's hover overlay (snapshot, record, audio) and the
// recording badge.
#include <functional>

#include <wx/panel.h>

class OverlayButton : public wxPanel {
public:
    enum Glyph { Snapshot = 0, Record = 1, Audio = 2 };
    OverlayButton(wxWindow* parent, Glyph glyph, int x, const wxString& tooltip);
    bool AcceptsFocus() const override { return false; }
    void setActive(bool on);

    std::function<void()> onClick;

private:
    void onPaint(wxPaintEvent&);
    Glyph glyph;
    bool hovered = false;
    bool pressed = false;
    bool active = false;
};

class RecBadge : public wxPanel {
public:
    explicit RecBadge(wxWindow* parent);
    bool AcceptsFocus() const override { return false; }
    void setSeconds(int s);
    void toggleColon();
    // "REC starting" in place of the time: a start waits for its file.
    void setStarting(bool on);

    // "m:ss" below an hour, "h:mm:ss" from an hour on; blank separators when the colon is off.
    static wxString timeText(long seconds, bool colon);

private:
    void onPaint(wxPaintEvent&);
    int seconds = 0;
    bool colonShown = true;
    bool starting = false;
};
