/*
 * Converts NV12 software frames into a down-scaled RGB bitmap and paints it into the window.
 * create stores the window, presentSoftwareFrame converts a frame and asks for a repaint, paint
 * draws the last picture and dropFrame clears it. Without a window, frames are refused. The static
 * stretch flag is shared by every presenter and chooses between fitting with black bars and
 * filling the client area.
 */
#include "gui/standin/presenter_standin.h"

#include <algorithm>
#include <chrono>

#include <wx/dcbuffer.h>
#include <wx/image.h>

bool StandinPresenter::stretch = false;

bool StandinPresenter::create(wxWindow* window) {
    window_ = window;
    return true;
}

bool StandinPresenter::presentSoftwareFrame(const uint8_t* nv12, int width, int height) {
    if (!window_ || !nv12 || width <= 0 || height <= 0) return false;
    const long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Frames arriving less than 33 ms after the last converted one are skipped but still reported
    // as accepted.
    if (now - lastPresentNs_ < 33'000'000) return true;
    lastPresentNs_ = now;
    // The width is sampled every step pixels to bring it near 320; for example, 1920x1080 gives
    // step 6 and a 320x180 image.
    const int step = std::max(1, width / 320);
    const int w = width / step, h = height / step;
    wxImage img(w, h, false);
    // Builds the header label for a section, with a down-pointing triangle before the title while
    // expanded and a right-pointing one while collapsed; a section without a header button is
    // skipped.
    unsigned char* rgb = img.GetData();
    // The interleaved chroma plane follows the width*height luma plane, and one chroma row serves
    // two luma rows.
    const uint8_t* uv = nv12 + static_cast<size_t>(width) * height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int sx = x * step, sy = y * step;
            const int Y = nv12[static_cast<size_t>(sy) * width + sx];
            const size_t ci = static_cast<size_t>(sy / 2) * width + (sx & ~1);
            const int Cb = uv[ci], Cr = uv[ci + 1];
            // The arithmetic is integer, scaled by 256, and each result is shifted back and
            // clamped to 0..255.
            const int c = std::max(Y, 16) * 298, v = Cr - 128;
            auto clamp = [](int n) { return static_cast<unsigned char>(std::clamp(n >> 8, 0, 255)); };
            *rgb++ = clamp(c + 459 * v - 4640);
            *rgb++ = clamp(c - 55 * Cb - 136 * v + 2400);
            *rgb++ = clamp(c + 541 * Cb - 73888);
        }
    }
    picture_ = wxBitmap(img);
    // The full frame size is kept for the aspect ratio used in paint.
    width_ = width;
    height_ = height;
    window_->Refresh(false);
    return true;
}

void StandinPresenter::dropFrame() {
    picture_ = wxBitmap();
    if (window_) window_->Refresh(false);
}

void StandinPresenter::paint() {
    if (!window_) return;
    wxAutoBufferedPaintDC dc(window_);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const wxSize sz = window_->GetClientSize();
    if (!picture_.IsOk() || sz.x <= 0 || sz.y <= 0) return;
    int w = sz.x, h = sz.y;
    if (!stretch) {
        // For example, an 800x400 client with a 1920x1080 frame is wider, so w becomes 711 and the
        // picture sits 44 pixels from the left.
        if (static_cast<double>(sz.x) / sz.y > static_cast<double>(width_) / height_)
            w = static_cast<int>(static_cast<double>(sz.y) * width_ / height_);
        else
            h = static_cast<int>(static_cast<double>(sz.x) * height_ / width_);
    }
    wxImage img = picture_.ConvertToImage().Scale(std::max(w, 1), std::max(h, 1));
    dc.DrawBitmap(wxBitmap(img), (sz.x - w) / 2, (sz.y - h) / 2);
}
