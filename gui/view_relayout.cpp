// The relayout: which cells the active view holds, the chrome around them, the
// grid they get, their places, the layout's placeholders, the hover overlay
// and the camera in focus view.
#include <algorithm>
#include <chrono>

#include <wx/wx.h>

#include "gui/camera_cell.h"
#include "gui/camera_views.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_view.h"
#include "gui/placeholder_cell.h"
#include "gui/status_panel.h"
#include "gui/tab_keys.h"
#include "gui/tab_strip.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"
#include "gui/view_host.h"

namespace {
void place(wxWindow* w, const PixelRect& r) {
    w->SetSize(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height));
}
}  // namespace

void ViewController::relayout() {
    if (relayoutBusy) return;
    relayoutBusy = true;
    const auto start = std::chrono::steady_clock::now();
    const int oldFocus = focusCamera;

    ViewPlan plan = planView();
    hideOutsideView(plan);
    showChrome(plan);
    const wxSize area = widgets.gridPanel->GetClientSize();
    if (plan.entries.empty() && !plan.layoutShown) {
        centreEmptyText();
    } else {
        chooseGrid(plan, area.x, area.y);
        placeCells(plan, area.x, area.y);
        placePlaceholders(plan);
        showOverlayUnderMouse(plan);
    }
    followFocusCamera(oldFocus);

    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    if (elapsed.count() >= 8'000'000)
        guiLog("[gui] relayout took %lldms\n", static_cast<long long>(elapsed.count() / 1'000'000));
    relayoutBusy = false;
}

// Which cells the view holds, and whether it has an explicit grid. Sets focusCamera.
ViewController::ViewPlan ViewController::planView() {
    ViewPlan plan;
    const std::string key = activeKey();
    focusCamera = -1;
    if (focusView) {
        if (validCamera(selectedCamera)) {
            plan.entries.push_back({selectedCamera, {0, 0, 1, 1}});
            focusCamera = selectedCamera;
        }
    } else if (key == ALL_TAB_KEY) {
        for (int camera : allCamerasPage()) plan.entries.push_back({camera, {}});
    } else if (isCameraTabKey(key)) {
        const int camera = cameraIndexFromTabKey(key);
        if (camera >= 0 && camera < cellCount()) plan.entries.push_back({camera, {0, 0, 1, 1}});
        plan.explicitGrid = true;
    } else if (currentLayout(plan.layout)) {
        plan.layoutShown = true;
        plan.explicitGrid = true;
        plan.grid = {std::max(1, plan.layout.cols), std::max(1, plan.layout.rows)};
        for (const ViewItem& item : layoutViewItems(plan.layout, cellCount()))
            plan.entries.push_back({item.camera, item.region});
    }
    return plan;
}

void ViewController::hideOutsideView(const ViewPlan& plan) {
    for (CameraCell* cell : cells) {
        cell->showOverlay(false);
        const bool inView = std::any_of(plan.entries.begin(), plan.entries.end(),
                                        [cell](const ViewEntry& v) { return v.camera == cell->camera; });
        if (inView) continue;
        // A page, tab, focus view or layout that leaves the selected camera
        // out ends what steers it, with its stop at once.
        if (cell->camera == selectedCamera && cell->IsShown()) ptz.endHolds("camera out of view");
        cell->Hide();
    }
    for (PlaceholderCell* p : placeholders) p->Hide();
}

// Tab strip, status panel and the empty-view text; then the frame's sizers.
void ViewController::showChrome(const ViewPlan& plan) {
    const bool full = frame.IsFullScreen();
    widgets.tabStrip->Show(!focusView && !full && !openTabs.empty());
    widgets.statusPanel->Show(!full);
    host.showSidebar(!full);
    viewHasCells = !plan.entries.empty();
    showEmptyText(plan.layoutShown);
    frame.Layout();
}

// An automatic view gets its columns from the cameras' aspects and the area.
void ViewController::chooseGrid(ViewPlan& plan, int width, int height) {
    if (plan.explicitGrid) return;
    const int n = static_cast<int>(plan.entries.size());
    std::vector<float> aspects;
    for (const ViewEntry& v : plan.entries) aspects.push_back(cameras[v.camera].cameraAspect);
    plan.grid =
        chooseAutoGrid(n, layoutColumns, shapeAspect(cellAspect, meanAspect(aspects)), width, height, showCaptions);
    for (int i = 0; i < n; ++i)
        plan.entries[static_cast<size_t>(i)].region = {i % plan.grid.columns, i / plan.grid.columns, 1, 1};
}

void ViewController::placeCells(const ViewPlan& plan, int width, int height) {
    const int n = static_cast<int>(plan.entries.size());
    const bool shape = plan.explicitGrid || n >= 2;
    gridGeom = gridGeometry(plan.grid, width, height, cellAspect, shape, showCaptions);
    for (const ViewEntry& v : plan.entries) {
        CameraCell* cell = cells[static_cast<size_t>(v.camera)];
        place(cell, placeRegion(gridGeom, v.region));
        cell->Show();
    }
    guiLog("[gui] relayout: n=%d cols=%d rows=%d area=%dx%d cell=%.0fx%.0f at %.0f,%.0f\n", n, plan.grid.columns,
           plan.grid.rows, width, height, gridGeom.cellW, gridGeom.cellH, gridGeom.originX, gridGeom.originY);
}

// Empty regions of a shown layout, visible while its edit mode is on.
void ViewController::placePlaceholders(const ViewPlan& plan) {
    if (!plan.layoutShown) return;
    if (placeholdersDirty) rebuildPlaceholders(plan.layout);
    for (PlaceholderCell* p : placeholders) place(p, placeRegion(gridGeom, p->region));
    showPlaceholders(true);
}

void ViewController::showPlaceholders(bool layoutShown) {
    const bool on = !focusView && layoutShown && (editMode || cameraDragShown);
    for (PlaceholderCell* p : placeholders) p->Show(on);
    showEmptyText(layoutShown);
}

// A layout without cameras shows nothing until its placeholders do, so it
// gets a hint of its own.
void ViewController::showEmptyText(bool layoutShown) {
    const bool placeholdersShown = !focusView && layoutShown && (editMode || cameraDragShown);
    const std::string text = emptyGridText(liveCameraCount() > 0, viewHasCells, layoutShown, placeholdersShown);
    widgets.emptyLabel->Show(!text.empty());
    if (text.empty()) return;
    if (text != emptyViewText) {
        emptyViewText = text;
        widgets.emptyLabel->SetLabel(wxString::FromUTF8(text));
    }
    centreEmptyText();
}

// The label's box comes from its lines measured in the font it draws with (its
// best size can fall short of a line, which GTK then wraps out of sight).
void ViewController::centreEmptyText() {
    wxStaticText* label = widgets.emptyLabel;
    wxClientDC dc(widgets.gridPanel);
    dc.SetFont(label->GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(label->GetLabelText());
    const wxSize area = widgets.gridPanel->GetClientSize();
    place(label, emptyTextBox(area.x, area.y, text.x, text.y));
}

void ViewController::rebuildPlaceholders(const LayoutRecord& layout) {
    for (PlaceholderCell* p : placeholders) p->Destroy();
    placeholders.clear();
    for (const GridRegion& r : layoutPlaceholders(layout))
        placeholders.push_back(layoutHooks->makePlaceholder(r));
    placeholdersDirty = false;
}

// The cell under the mouse shows its overlay again (hiding moved it away).
void ViewController::showOverlayUnderMouse(const ViewPlan& plan) {
    if (!frame.IsShownOnScreen()) return;
    const wxPoint mouse = wxGetMousePosition();
    for (const ViewEntry& v : plan.entries) {
        CameraCell* cell = cells[static_cast<size_t>(v.camera)];
        if (wxRect(cell->video()->GetScreenPosition(), cell->video()->GetSize()).Contains(mouse)) {
            cell->showOverlay(true);
            return;
        }
    }
}

// The core hears which camera is in focus view; that camera's video takes the keyboard.
void ViewController::followFocusCamera(int oldFocus) {
    if (focusCamera == oldFocus) return;
    if (oldFocus >= 0) CoreLink::focusView(oldFocus, false);
    if (focusCamera >= 0) CoreLink::focusView(focusCamera, true);
    updateVisibleCameras();
    if (focusView && focusCamera >= 0) {
        wxWindow* focus = wxWindow::FindFocus();
        if (!dynamic_cast<VideoPanel*>(focus)) cells[static_cast<size_t>(focusCamera)]->video()->SetFocus();
    }
}

void ViewController::queueRelayout() {
    if (relayoutQueued) return;
    relayoutQueued = true;
    frame.CallAfter([this] {
        relayoutQueued = false;
        relayout();
    });
}

void ViewController::onGridSize(wxSizeEvent& e) {
    e.Skip();
    const wxSize sz = e.GetSize();
    if (sz == gridAreaSize) return;
    gridAreaSize = sz;
    queueRelayout();
}
