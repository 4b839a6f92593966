#pragma once
// The narrow view of the main window that keeping works through.
#include <wx/gdicmn.h>
#include <wx/string.h>

class CameraCell;
class wxWindow;

// What keeping needs of the window it lives in.
class KeepingHost {
public:
    virtual ~KeepingHost() = default;
    // The status bar's right-hand text.
    virtual void showKeepingStatus(const wxString& text) = 0;
    // The text the status bar's right-hand field shows now.
    virtual wxString keepingStatus() = 0;
    // The camera's cell; null when it has none.
    virtual CameraCell* keepingCell(int camera) = 0;
    // The camera exists and the user still wants it connected.
    virtual bool keepingCameraWanted(int camera) = 0;
    // Toasts are children of this window, their bottom-right corner at toastCorner()
    // (a screen point: the client area's bottom-right corner, above the status bar).
    virtual wxWindow* toastParent() = 0;
    virtual wxPoint toastCorner() = 0;
    // A recording start was prepared (its folder made) or given up: the core
    // is told again which cameras the view shows (a start being prepared
    // counts as shown, see Keeping::preparingStart).
    virtual void keepingPreparingEnded() = 0;
};
