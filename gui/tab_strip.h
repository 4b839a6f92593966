/*
 * TabStrip's owner assigns the std::function callbacks and feeds state through the three setters.
 * The strip reports tab indices into the entries list it was given and never changes that list
 * itself. Each callback may be left empty; every call site checks it first.
 */
#pragma once
// The strip of view tabs above the grid: titles with close boxes, the Edit
// button of a layout tab and the page arrows of the All Cameras tab.
#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

// The strip only measures and paints title; key is carried for the owner.
struct TabEntry {
    std::string key;
    wxString title;
};

class TabStrip : public wxPanel {
public:
    explicit TabStrip(wxWindow* parent);
    // Refusing focus keeps clicks on the strip from taking keyboard focus away from other
    // controls.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // onSelect and onClose receive an index into entries as passed to setEntries.
    std::function<void(int)> onSelect;
    std::function<void(int)> onClose;
    std::function<void()> onToggleEdit;
    std::function<void()> onPrevPage;
    std::function<void()> onNextPage;

    void setEntries(std::vector<TabEntry> entries, int active);
    void setLayoutTab(bool layout, bool edit);
    void setPageArrows(bool shown);
    // The size of the entries list as an int; setEntries clamps the active index with it.
    int count() const { return static_cast<int>(entries.size()); }

private:
    void computeGeometry();
    int hitTab(wxPoint p, bool* onCloseBox);
    void onPaint(wxPaintEvent&);
    void onMotion(wxMouseEvent&);
    void onLeave(wxMouseEvent&);
    void onLeftDown(wxMouseEvent&);
    void onLeftUp(wxMouseEvent&);
    void onMiddleUp(wxMouseEvent&);
    void onRightUp(wxMouseEvent&);

    std::vector<TabEntry> entries;
    std::vector<wxRect> tabRects;
    std::vector<wxRect> closeRects;
    // Set by any change that moves rectangles; computeGeometry clears it after rebuilding them.
    bool geometryDirty = true;
    int activeIndex = 0;
    int hoverIndex = -1;
    bool hoverClose = false;
    // -1 means no tab press is in progress; pressedClose tells whether that press began on the
    // close box.
    int pressedIndex = -1;
    bool pressedClose = false;
    bool layoutTab = false;
    bool editOn = false;
    bool hoverEdit = false;
    bool editPressed = false;
    wxRect editRect;
    bool showPageArrows = false;
    // 0 none, 1 previous arrow, 2 next arrow.
    int hoverArrow = 0;
    int pressedArrow = 0;
    wxRect prevRect, nextRect;
};
