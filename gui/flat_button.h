/*
 * Declares a panel-based button that paints itself from its own state flags and emits wxEVT_BUTTON
 * as a native button does.
 */
#pragma once
// A button painted in the application's colour scheme.
#include <wx/panel.h>

class FlatButton : public wxPanel {
public:
    FlatButton(wxWindow* parent, const wxString& label, const wxSize& size = wxDefaultSize, bool alignLeft = false);

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    // A mouse click does not take the focus, but Tab navigation can reach the button.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
    // Active is a selected look (accent face, white text) that only changes painting and fires no
    // event.
    void setActive(bool on);
    bool isActive() const { return active; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void onPaint(wxPaintEvent&);
    void onLeftDown(wxMouseEvent&);
    void onLeftUp(wxMouseEvent&);
    void onKeyDown(wxKeyEvent&);
    void fire();

    wxString label;
    bool alignLeft;
    bool hover = false;
    bool pressed = false;
    bool active = false;
};
