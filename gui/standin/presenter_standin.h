#pragma once
// Temporary stand-in for the cell presenter until gui/render lands: keeps a
// down-scaled RGB copy of the last software frame and paints it letterboxed.
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/window.h>

class StandinPresenter {
public:
    static bool stretch;
    bool create(wxWindow* window);
    bool presentSoftwareFrame(const uint8_t* nv12, int width, int height);
    bool presentHardwareFrame(void*, int, int, int) { return false; }
    void dropFrame();
    void paint();
    void resize(int, int) {}
    void destroy() { window_ = nullptr; }

private:
    wxWindow* window_ = nullptr;
    wxBitmap picture_;
    int width_ = 0, height_ = 0;
    long long lastPresentNs_ = 0;
};
