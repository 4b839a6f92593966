#pragma once
// A small value slider painted in the application's colour scheme. It sends
// no event; its owner reads value when it needs it.
#include <wx/panel.h>

class FlatSlider : public wxPanel {
public:
    explicit FlatSlider(wxWindow* parent);
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    int value = 5;
    int minValue = 1;
    int maxValue = 10;
    bool dragging = false;

    // The value a click at x gives on a track of client width w.
    static int valueAt(int x, int w, int minValue, int maxValue);

private:
    void setFromX(int x);
    void onPaint(wxPaintEvent&);
    void onKey(wxKeyEvent&);
};
