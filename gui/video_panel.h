#pragma once
// The video surface of a camera cell. It owns the cell's presenter; every
// presenter call of the GUI goes through here.
#include <cstdint>

#include <wx/panel.h>

#include "gui/standin/presenter_standin.h"

class CameraCell;

class VideoPanel : public wxPanel {
public:
    VideoPanel(CameraCell* cell, int camera);
    ~VideoPanel() override;

    CameraCell* cell;
    int camera;

    bool bindPresenter();
    bool presentSoftware(const uint8_t* nv12, int width, int height);
    bool presentHardware(void* texture, int slice, int width, int height);
    void dropFrame();

private:
    StandinPresenter presenter;
};
