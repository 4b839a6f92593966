#pragma once
// A small notice in the main window's bottom-right corner: a bold title and a
// second line (usually the full path of the file concerned). It hides after
// five seconds, stays while the pointer is over it and, when clicked, asks for
// its target to be shown in the file manager. A plain popup: it never grabs
// the pointer or takes the focus; a click anywhere else in the program hides
// it and still reaches the window it was meant for.
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/timer.h>

class ToastPopup : public wxPopupWindow {
public:
    // open(target) runs once, 120 ms after a click, and the toast hides.
    ToastPopup(wxWindow* parent, const wxString& title, const wxString& line, std::string target,
               std::function<void(const std::string&)> open);
    ~ToastPopup() override;

    // Shows the toast with its bottom-right corner at the given screen point.
    void popUpAt(const wxPoint& bottomRight);
    void dismiss();

private:
    class OutsideClicks;
    void onClick(wxMouseEvent&);
    void bindParts(wxWindow* w);

    std::string target;
    std::function<void(const std::string&)> open;
    wxPanel* content = nullptr;
    wxTimer hideTimer;
    wxTimer openTimer;
    std::unique_ptr<OutsideClicks> outsideClicks;  // installed while shown
};
