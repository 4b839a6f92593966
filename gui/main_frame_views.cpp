// Tabs, views and the grid layout of the main window.
#include <algorithm>
#include <chrono>
#include <cstring>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_view.h"
#include "gui/main_frame.h"
#include "gui/placeholder_cell.h"
#include "gui/status_panel.h"
#include "gui/tab_keys.h"
#include "gui/tab_strip.h"

std::string MainFrame::activeKey() const {
    // An activeTab of -1, or any other out-of-range index, yields an empty key, which the callers
    // treat as no open tab.
    if (activeTab < 0 || activeTab >= static_cast<int>(openTabs.size())) return {};
    return openTabs[static_cast<size_t>(activeTab)];
}

bool MainFrame::isAllCamerasTab() const { return activeKey() == ALL_TAB_KEY; }

// Strips the camera-tab prefix and matches the remaining id against stored cameras under
// stateMutex. The loop is bounded by both camera_count and MAX_CAMERAS, and deleted cameras are
// not skipped.
int MainFrame::cameraIndexFromTabKey(const std::string& key) {
    if (!isCameraTabKey(key)) return -1;
    const std::string id = key.substr(CAMERA_TAB_PREFIX.size());
    std::lock_guard<std::mutex> lock(stateMutex);
    for (int i = 0; i < guiState.camera_count && i < MAX_CAMERAS; ++i)
        if (id == guiState.cameras[i].id) return i;
    return -1;
}

// Succeeds only for a layout key. The record is copied out under layoutsMutex, so callers can use
// it after the lock is released.
bool MainFrame::currentLayout(LayoutRecord& out) {
    const std::string key = activeKey();
    if (key.empty() || key == ALL_TAB_KEY || isCameraTabKey(key)) return false;
    std::lock_guard<std::mutex> lock(layoutsMutex);
    for (const LayoutRecord& l : guiLayouts) {
        if (key == l.id) {
            out = l;
            return true;
        }
    }
    return false;
}

int MainFrame::liveCameraCount() {
    std::lock_guard<std::mutex> lock(stateMutex);
    int n = 0;
    for (int i = 0; i < guiState.camera_count && i < MAX_CAMERAS; ++i)
        if (!guiState.cameras[i].deleted) ++n;
    return n;
}

// Candidates are cameras that both have a cell and are not deleted. pageOf then slices them by
// layoutColumns and pageIndex.
std::vector<int> MainFrame::allCamerasPage() {
    std::vector<int> candidates;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (int i = 0; i < cellCount() && i < guiState.camera_count; ++i)
            if (!guiState.cameras[i].deleted) candidates.push_back(i);
    }
    return pageOf(candidates, layoutColumns, pageIndex);
}

void MainFrame::restoreTabs() {
    TabRestore r;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        // stateMutex is taken before layoutsMutex, the same order camerasChanged uses. The exists
        // lambda reads guiLayouts while both locks are still held.
        std::lock_guard<std::mutex> layouts(layoutsMutex);
        auto exists = [](const std::string& id) {
            return std::any_of(guiLayouts.begin(), guiLayouts.end(), [&id](const LayoutRecord& l) { return id == l.id; });
        };
        r = ::restoreTabs(guiState.startup_layout, guiState.open_tabs, guiState.active_tab, exists);
    }
    openTabs = r.keys;
    activeTab = r.active;
    rebuildTabTitles();
    applyViewOverrides();
    // relayout runs only when the restore left a tab active.
    if (activeTab >= 0) relayout();
}

void MainFrame::rebuildTabTitles() {
    std::vector<TabEntry> entries;
    for (const std::string& key : openTabs) {
        TabEntry e{key, {}};
        if (key == ALL_TAB_KEY) {
            e.title = "All Cameras";
        } else if (isCameraTabKey(key)) {
            const int camera = cameraIndexFromTabKey(key);
            // A camera tab whose id no longer matches a stored camera keeps its tab, titled as
            // removed.
            e.title = camera < 0 ? wxString("(removed camera)") : wxString::FromUTF8(cameraName(camera));
        } else {
            // layoutsMutex is taken only in this branch. The camera branch above takes stateMutex
            // inside cameraIndexFromTabKey, so neither lock is held during the other.
            std::lock_guard<std::mutex> lock(layoutsMutex);
            e.title = "(missing layout)";
            for (const LayoutRecord& l : guiLayouts)
                if (key == l.id) {
                    e.title = wxString::FromUTF8(l.name);
                    break;
                }
        }
        entries.push_back(std::move(e));
    }
    tabStrip->setEntries(std::move(entries), activeTab);
    LayoutRecord layout;
    tabStrip->setLayoutTab(currentLayout(layout), editMode);
    // Page arrows appear only on the All Cameras tab, and only when the live cameras fill more
    // than one page.
    tabStrip->setPageArrows(isAllCamerasTab() && pageCount(liveCameraCount(), layoutColumns) > 1);
}

void MainFrame::sendStreamOverrides() {
    // Every camera starts at -1, and only the active layout may set other values. Switching from a
    // layout to another kind of tab therefore resends -1 for each camera that had an override.
    int ov[MAX_CAMERAS];
    std::fill(std::begin(ov), std::end(ov), -1);
    LayoutRecord layout;
    if (currentLayout(layout)) layoutStreamOverrides(layout, ov);
    for (int i = 0; i < MAX_CAMERAS; ++i) {
        // sentOverrides remembers the last value sent for each camera, so the callback fires only
        // for cameras whose value changed.
        if (ov[i] == sentOverrides[static_cast<size_t>(i)]) continue;
        sentOverrides[static_cast<size_t>(i)] = ov[i];
        if (guiCallbacks.on_stream_override) guiCallbacks.on_stream_override(coreContext, i, ov[i]);
    }
}

void MainFrame::applyViewOverrides() {
    LayoutRecord layout;
    const bool isLayout = currentLayout(layout);
    // Edit mode follows the stored edit flag of the active layout, and is off for any other kind
    // of tab.
    editMode = isLayout && layout.edit != 0;
    // Marked dirty so the next relayout rebuilds the placeholders for the new view.
    placeholdersDirty = true;
    tabStrip->setLayoutTab(isLayout, editMode);
    syncMenuChecks();
    sendStreamOverrides();
    updateVisibleCameras();
}

void MainFrame::saveTabState() {
    const TabSave s = saveTabs(openTabs, activeTab);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // copyCut trims each value to the size of its fixed field.
        copyCut(guiState.open_tabs, sizeof guiState.open_tabs, s.openTabs);
        copyCut(guiState.active_tab, sizeof guiState.active_tab, s.activeTab);
    }
    if (guiCallbacks.on_settings_changed) guiCallbacks.on_settings_changed(coreContext);
}

bool MainFrame::selectOpenTab(const std::string& key) {
    auto it = std::find(openTabs.begin(), openTabs.end(), key);
    if (it == openTabs.end()) return false;
    selectTab(static_cast<int>(it - openTabs.begin()));
    return true;
}

// Titles and overrides come first so relayout sees the new edit mode and placeholder state. The
// tab state is saved last.
void MainFrame::refreshAfterTabOpened() {
    rebuildTabTitles();
    applyViewOverrides();
    relayout();
    updateStatusBar();
    saveTabState();
}

void MainFrame::openAllCamerasTab() {
    // An already open tab is only selected, so a key never appears twice in openTabs.
    if (selectOpenTab(ALL_TAB_KEY)) return;
    openTabs.push_back(ALL_TAB_KEY);
    activeTab = static_cast<int>(openTabs.size()) - 1;
    refreshAfterTabOpened();
}

void MainFrame::openLayoutTab(const std::string& id) {
    // An id that is neither open nor in guiLayouts is ignored, so no tab is opened for an unknown
    // layout.
    if (selectOpenTab(id)) return;
    {
        std::lock_guard<std::mutex> lock(layoutsMutex);
        if (std::none_of(guiLayouts.begin(), guiLayouts.end(), [&id](const LayoutRecord& l) { return id == l.id; }))
            return;
    }
    openTabs.push_back(id);
    activeTab = static_cast<int>(openTabs.size()) - 1;
    refreshAfterTabOpened();
}

void MainFrame::openCameraTab(int camera) {
    std::string id;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (camera < 0 || camera >= guiState.camera_count) return;
        id = guiState.cameras[camera].id;
    }
    // An empty camera id gets no tab, since its key would be the bare prefix.
    if (id.empty()) return;
    const std::string key = CAMERA_TAB_PREFIX + id;
    if (selectOpenTab(key)) return;
    openTabs.push_back(key);
    activeTab = static_cast<int>(openTabs.size()) - 1;
    // Opening a camera's tab also selects that camera, before the view is refreshed.
    selectCamera(camera);
    refreshAfterTabOpened();
}

void MainFrame::selectTab(int index) {
    // Selecting the tab that is already active does nothing, and so leaves focus view as it is.
    if (index < 0 || index >= static_cast<int>(openTabs.size()) || index == activeTab) return;
    activeTab = index;
    // Switching tabs always leaves focus view.
    focusView = false;
    rebuildTabTitles();
    applyViewOverrides();
    relayout();
    syncMenuChecks();
    updateStatusBar();
    saveTabState();
}

void MainFrame::closeTab(int index) {
    const int n = static_cast<int>(openTabs.size());
    if (index < 0 || index >= n) return;
    openTabs.erase(openTabs.begin() + index);
    // The active tab shifts to stay on the same tab, or on its neighbour when it is the one
    // closed. With tabs A, B, C and C active, closing C leaves B active (min(2, 1)); closing A
    // instead moves the index from 2 to 1. Closing the last tab gives -1.
    if (index == activeTab)
        activeTab = openTabs.empty() ? -1 : std::min(index, static_cast<int>(openTabs.size()) - 1);
    else if (index < activeTab)
        --activeTab;
    rebuildTabTitles();
    applyViewOverrides();
    relayout();
    updateStatusBar();
    saveTabState();
}

void MainFrame::stepPage(int delta) {
    if (!isAllCamerasTab()) return;
    const int pages = pageCount(liveCameraCount(), layoutColumns);
    if (pages <= 1) return;
    // Wraps in both directions, with the extra pages term handling negative remainders. With 3
    // pages at page 0 and delta -1: -1 % 3 is -1, then (3 + -1) % 3 is 2.
    pageIndex = (pages + (pageIndex + delta) % pages) % pages;
    focusView = false;
    relayout();
    updateVisibleCameras();
    updateStatusBar();
    syncMenuChecks();
}

void MainFrame::cycleTab(int direction) {
    // On the All Cameras tab, cycling turns pages instead.
    if (isAllCamerasTab()) {
        stepPage(direction);
        return;
    }
    const std::string key = activeKey();
    // Camera tabs and the no-tab state have no neighbour to cycle to.
    if (key.empty() || key == ALL_TAB_KEY || isCameraTabKey(key)) return;
    std::string target;
    {
        std::lock_guard<std::mutex> lock(layoutsMutex);
        const int n = static_cast<int>(guiLayouts.size());
        if (n == 0) return;
        // If the active id is not found in guiLayouts, t stays at the last layout when going back
        // and the first when going forward. A match wraps around, so with 3 layouts and the third
        // active, forward gives index 0.
        int t = direction < 0 ? n - 1 : 0;
        for (int i = 0; i < n; ++i)
            if (key == guiLayouts[static_cast<size_t>(i)].id) t = (((i + direction) % n) + n) % n;
        target = guiLayouts[static_cast<size_t>(t)].id;
    }
    // With a single layout, the target equals the key and nothing is reopened.
    if (target != key) openLayoutTab(target);
}

void MainFrame::onGridSize(wxSizeEvent& e) {
    // Skipped so the default size handling still runs.
    e.Skip();
    const wxSize sz = e.GetSize();
    if (sz == gridAreaSize) return;
    gridAreaSize = sz;
    // Any number of size events before the queued call runs collapse into one relayout, which uses
    // the latest size.
    if (relayoutQueued) return;
    relayoutQueued = true;
    CallAfter([this] {
        relayoutQueued = false;
        relayout();
    });
}

void MainFrame::rebuildPlaceholders(const LayoutRecord& layout) {
    // Old placeholders are destroyed and new ones created for each region layoutPlaceholders
    // returns. The new ones are made directly, without makePlaceholder.
    for (PlaceholderCell* p : placeholders) p->Destroy();
    placeholders.clear();
    for (const GridRegion& r : layoutPlaceholders(layout)) placeholders.push_back(new PlaceholderCell(gridPanel, r));
    placeholdersDirty = false;
}

void MainFrame::relayout() {
    // relayoutBusy stops a relayout that is triggered from inside this one, for example by a size
    // event during Layout().
    if (relayoutBusy) return;
    relayoutBusy = true;
    const auto start = std::chrono::steady_clock::now();
    const int oldFocus = focusCamera;

    // Which cells the view holds, and whether it has an explicit grid.
    std::vector<ViewEntry> view;
    bool explicitGrid = false;
    GridSize grid;
    bool layoutShown = false;
    LayoutRecord layout{};
    const std::string key = activeKey();
    // focusCamera is cleared on each pass and set again only by focus view. The old value is kept
    // so the change can be reported at the end.
    focusCamera = -1;
    // Focus view takes priority over the active tab. An invalid selection leaves the view empty.
    if (focusView) {
        if (validCamera(selectedCamera)) {
            view.push_back({selectedCamera, {0, 0, 1, 1}});
            focusCamera = selectedCamera;
        }
    } else if (key == ALL_TAB_KEY) {
        // All Cameras entries start with empty regions. The automatic grid below assigns them.
        for (int camera : allCamerasPage()) view.push_back({camera, {}});
    } else if (isCameraTabKey(key)) {
        const int camera = cameraIndexFromTabKey(key);
        if (camera >= 0 && camera < cellCount()) view.push_back({camera, {0, 0, 1, 1}});
        explicitGrid = true;
    } else if (currentLayout(layout)) {
        layoutShown = true;
        explicitGrid = true;
        // A layout's grid is at least 1 by 1, even if its stored rows or columns are zero or
        // negative.
        grid = {std::max(1, layout.cols), std::max(1, layout.rows)};
        for (const ViewItem& item : layoutViewItems(layout, cellCount())) view.push_back({item.camera, item.region});
    }

    for (CameraCell* cell : cells) {
        // Each overlay is cleared here and shown again further down only for the cell under the
        // mouse.
        cell->showOverlay(false);
        const bool inView =
            std::any_of(view.begin(), view.end(), [cell](const ViewEntry& v) { return v.camera == cell->camera; });
        if (!inView) cell->Hide();
    }
    for (PlaceholderCell* p : placeholders) p->Hide();
    const bool full = IsFullScreen();
    // The tab strip hides in focus view, in full screen, and when no tab is open.
    tabStrip->Show(!focusView && !full && !openTabs.empty());
    statusPanel->Show(!full);

    const std::string text = liveCameraCount() == 0
                                 ? "No cameras configured.\nAdd one via Cameras > Add Camera..."
                                 : "No views open.\nDouble-click a camera or a layout in the sidebar.";
    if (text != emptyViewText) {
        emptyViewText = text;
        emptyLabel->SetLabel(wxString::FromUTF8(text));
    }
    // A layout with no cameras still shows its grid, not the empty-view text.
    emptyLabel->Show(view.empty() && !layoutShown);
    // Layout() runs after the shows and hides above, so gridPanel's client size reflects them.
    Layout();
    const wxSize area = gridPanel->GetClientSize();
    const int W = area.x, H = area.y;
    layoutGridValid = false;

    if (view.empty() && !layoutShown) {
        const wxSize best = emptyLabel->GetBestSize();
        // The label is centred, with its offset clamped at 0 when the area is smaller than the
        // text.
        emptyLabel->SetSize(std::max(0, (W - best.x) / 2), std::max(0, (H - best.y) / 2), best.x, best.y);
    } else {
        const int n = static_cast<int>(view.size());
        if (!explicitGrid) {
            std::vector<float> aspects;
            for (const ViewEntry& v : view) aspects.push_back(cameraAspect[static_cast<size_t>(v.camera)]);
            grid = chooseAutoGrid(n, layoutColumns, shapeAspect(cellAspect, meanAspect(aspects)), W, H, showCaptions);
            // Regions are assigned row by row. With 3 columns, camera entry 4 (i = 4) lands at
            // column 1, row 1.
            for (int i = 0; i < n; ++i) view[static_cast<size_t>(i)].region = {i % grid.columns, i / grid.columns, 1, 1};
        }
        // A single auto-placed camera does not use the cell shape; explicit grids and views of two
        // or more do.
        const bool shape = explicitGrid || n >= 2;
        gridGeom = gridGeometry(grid, W, H, cellAspect, shape, showCaptions);
        layoutGridValid = layoutShown;
        for (const ViewEntry& v : view) {
            CameraCell* cell = cells[static_cast<size_t>(v.camera)];
            const PixelRect r = placeRegion(gridGeom, v.region);
            cell->SetSize(r.x, r.y, r.w, r.h);
            cell->Show();
        }
        if (layoutShown) {
            if (placeholdersDirty) rebuildPlaceholders(layout);
            for (PlaceholderCell* p : placeholders) {
                const PixelRect r = placeRegion(gridGeom, p->region);
                p->SetSize(r.x, r.y, r.w, r.h);
                // Placeholders are sized always, but shown only during a camera drag or in edit
                // mode.
                p->Show(draggedCamera >= 0 || editMode);
            }
        }
        guiLog("[gui] relayout: n=%d cols=%d rows=%d area=%dx%d cell=%.0fx%.0f at %.0f,%.0f\n", n, grid.columns,
               grid.rows, W, H, gridGeom.cellW, gridGeom.cellH, gridGeom.originX, gridGeom.originY);
        const wxPoint mouse = wxGetMousePosition();
        // With the frame not shown on screen, an empty list is iterated and no overlay appears.
        // Otherwise the first cell whose video holds the mouse gets its overlay.
        for (const ViewEntry& v : IsShownOnScreen() ? view : std::vector<ViewEntry>{}) {
            CameraCell* cell = cells[static_cast<size_t>(v.camera)];
            if (wxRect(cell->video()->GetScreenPosition(), cell->video()->GetSize()).Contains(mouse)) {
                cell->showOverlay(true);
                break;
            }
        }
    }

    if (focusCamera != oldFocus) {
        // The camera leaving focus is reported with 0 and the one entering with 1. Then the
        // visible list is resent, since it includes focusCamera.
        if (oldFocus >= 0 && guiCallbacks.on_focus_view) guiCallbacks.on_focus_view(coreContext, oldFocus, 0);
        if (focusCamera >= 0 && guiCallbacks.on_focus_view) guiCallbacks.on_focus_view(coreContext, focusCamera, 1);
        updateVisibleCameras();
    }
    // Keyboard focus moves to the focused camera's video only when a new camera has just entered
    // focus view and focus is not already on a VideoPanel.
    if (focusView && focusCamera >= 0 && focusCamera != oldFocus) {
        wxWindow* focus = wxWindow::FindFocus();
        if (!dynamic_cast<VideoPanel*>(focus)) cells[static_cast<size_t>(focusCamera)]->video()->SetFocus();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    // Only passes that take 8 ms or longer are logged.
    if (elapsed.count() >= 8'000'000) guiLog("[gui] relayout took %lldms\n", static_cast<long long>(elapsed.count() / 1'000'000));
    relayoutBusy = false;
}

void MainFrame::updateVisibleCameras() {
    std::vector<uint32_t> list;
    const std::string key = activeKey();
    if (!key.empty()) {
        if (key == ALL_TAB_KEY) {
            for (int c : allCamerasPage()) list.push_back(static_cast<uint32_t>(c));
        } else if (isCameraTabKey(key)) {
            const int c = cameraIndexFromTabKey(key);
            if (c >= 0) list.push_back(static_cast<uint32_t>(c));
        } else {
            LayoutRecord layout;
            if (currentLayout(layout))
                for (int c : layoutCameras(layout, cellCount())) list.push_back(static_cast<uint32_t>(c));
        }
    } else if (focusView && selectedCamera >= 0 && selectedCamera < cellCount()) {
        list.push_back(static_cast<uint32_t>(selectedCamera));
    }
    // The focus-view camera is added if it is not already in the list and the list holds fewer
    // than MAX_CAMERAS entries.
    if (focusCamera >= 0 && focusCamera < cellCount() && list.size() < MAX_CAMERAS &&
        std::find(list.begin(), list.end(), static_cast<uint32_t>(focusCamera)) == list.end())
        list.push_back(static_cast<uint32_t>(focusCamera));
    if (guiCallbacks.on_active_view)
        guiCallbacks.on_active_view(coreContext, list.data(), static_cast<int32_t>(list.size()));
}

void MainFrame::camerasChanged() {
    // The stored camera count is read before anything changes. It is compared with cellCount()
    // later to decide whether cells must be rebuilt.
    int oldCount = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        oldCount = guiState.camera_count;
    }
    bool resolved = false;
    {
        std::lock_guard<std::mutex> state(stateMutex);
        std::lock_guard<std::mutex> layouts(layoutsMutex);
        for (LayoutRecord& l : guiLayouts) {
            for (int i = 0; i < std::clamp(l.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
                LayoutCell& c = l.cells[i];
                // Only cells that name a camera by id but have no index yet are resolved. Each
                // takes the first non-deleted camera with that id.
                if (c.camera_index >= 0 || c.camera[0] == '\0') continue;
                for (int j = 0; j < guiState.camera_count && j < MAX_CAMERAS; ++j) {
                    if (!guiState.cameras[j].deleted && std::strcmp(guiState.cameras[j].id, c.camera) == 0) {
                        c.camera_index = j;
                        resolved = true;
                        break;
                    }
                }
            }
        }
    }
    // The overrides, visible list, layout and status are refreshed only when at least one cell was
    // resolved.
    if (resolved) {
        sendStreamOverrides();
        updateVisibleCameras();
        relayout();
        updateStatusBar();
    }
    std::vector<int> stale;
    // Stale timers are collected in a first pass and destroyed in a second, along with their
    // backoff entries.
    for (const auto& [camera, timer] : retryTimers)
        if (!cameraWanted(camera)) stale.push_back(camera);
    for (int camera : stale) {
        destroyRetryTimer(camera);
        retryBackoff.erase(camera);
    }
    // If the cell count still matches the earlier camera count, only captions, status and titles
    // are refreshed. Otherwise cells are rebuilt and buildCells' result is handed to
    // bindPresenters.
    if (cellCount() == oldCount) {
        for (int i = 0; i < cellCount(); ++i) updateCellCaption(i);
        updateStatusBar();
        rebuildTabTitles();
    } else {
        const int first = buildCells();
        bindPresenters(first);
        updateVisibleCameras();
        updateStatusBar();
        rebuildTabTitles();
    }
    if (guiCallbacks.on_settings_changed) guiCallbacks.on_settings_changed(coreContext);
}
