// Tabs: the open tabs and the active one, their titles, the stream overrides
// of the shown layout, start-up restore and saving, and the camera list.
#include <algorithm>
#include <cstring>

#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_views.h"
#include "gui/core_link.h"
#include "gui/layout_view.h"
#include "gui/tab_keys.h"
#include "gui/tab_strip.h"
#include "gui/view_controller.h"
#include "gui/view_host.h"

namespace {
// Wraps findLayout as a yes/no test of an id, for restoreTabs and openLayoutTab.
bool layoutExists(const std::vector<LayoutRecord>& layouts, const std::string& id) {
    return findLayout(layouts, id) != nullptr;
}
}  // namespace

// Gives an empty string when no tab is active (activeTab is -1 once the last tab closes) or the
// index is out of range. Callers treat an empty key as neither a layout, a camera nor the
// all-cameras tab.
std::string ViewController::activeKey() const {
    if (activeTab < 0 || activeTab >= static_cast<int>(openTabs.size())) return {};
    return openTabs[static_cast<size_t>(activeTab)];
}

bool ViewController::isAllCamerasTab() const { return activeKey() == ALL_TAB_KEY; }

// The key's text after CAMERA_TAB_PREFIX is a camera id. It is matched in index order against the
// state's cameras, deleted ones included, and the loop stops at MAX_CAMERAS whatever camera_count
// says. The result is -1 for a key that is not a camera key or for an id no longer listed.
int ViewController::cameraIndexFromTabKey(const std::string& key) const {
    if (!isCameraTabKey(key)) return -1;
    const std::string id = key.substr(CAMERA_TAB_PREFIX.size());
    return readState([&id](const StateSnapshot& s) {
        for (int i = 0; i < s.camera_count && i < MAX_CAMERAS; ++i)
            if (id == s.cameras[i].id) return i;
        return -1;
    });
}

// Any key that is not empty, not the all-cameras key and not a camera key is taken as a layout id.
// out is written only when that id is found, so on false it keeps what it held.
bool ViewController::currentLayout(LayoutRecord& out) const {
    const std::string key = activeKey();
    if (key.empty() || key == ALL_TAB_KEY || isCameraTabKey(key)) return false;
    return readLayouts([&key, &out](const std::vector<LayoutRecord>& layouts) {
        const LayoutRecord* l = findLayout(layouts, key);
        if (l) out = *l;
        return l != nullptr;
    });
}

// Counts the cameras not marked deleted, capped at MAX_CAMERAS.
int ViewController::liveCameraCount() const {
    return readState([](const StateSnapshot& s) {
        int n = 0;
        for (int i = 0; i < s.camera_count && i < MAX_CAMERAS; ++i)
            if (!s.cameras[i].deleted) ++n;
        return n;
    });
}

// Candidates stop at cellCount() as well as at camera_count, so the page never names a camera
// without an entry in cells. pageOf then picks page pageIndex out of them, using layoutColumns.
std::vector<int> ViewController::allCamerasPage() {
    const int held = cellCount();
    const std::vector<int> candidates = readState([held](const StateSnapshot& s) {
        std::vector<int> out;
        for (int i = 0; i < s.camera_count && i < held; ++i)
            if (!s.cameras[i].deleted) out.push_back(i);
        return out;
    });
    return pageOf(candidates, layoutColumns, pageIndex);
}

// The saved start-up layout, open tabs and active tab are read under editStateAndLayouts, together
// with the layouts they may name. The exists test lets ::restoreTabs check each id against those
// layouts. A relayout is requested only when some tab ended up active.
void ViewController::restoreTabs() {
    const TabRestore r = editStateAndLayouts([](StateSnapshot& s, std::vector<LayoutRecord>& layouts) {
        auto exists = [&layouts](const std::string& id) { return layoutExists(layouts, id); };
        return ::restoreTabs(s.startup_layout, s.open_tabs, s.active_tab, exists);
    });
    openTabs = r.keys;
    activeTab = r.active;
    applyView(VIEW_TITLES | VIEW_OVERRIDES | (activeTab >= 0 ? VIEW_RELAYOUT : 0u));
}

// The titles are rebuilt from the current state each time, so a renamed camera or layout shows its
// new name, and a vanished one shows a fixed text. The page arrows appear only on the all-cameras
// tab, and only when the live cameras fill more than one page.
void ViewController::rebuildTabTitles() {
    std::vector<TabEntry> entries;
    for (const std::string& key : openTabs) {
        TabEntry e{key, {}};
        if (key == ALL_TAB_KEY) {
            e.title = "All Cameras";
        } else if (isCameraTabKey(key)) {
            const int camera = cameraIndexFromTabKey(key);
            e.title = camera < 0 ? wxString("(removed camera)") : wxString::FromUTF8(cameraName(camera));
        } else {
            e.title = wxString::FromUTF8(readLayouts([&key](const std::vector<LayoutRecord>& layouts) {
                const LayoutRecord* l = findLayout(layouts, key);
                return l ? std::string(l->name) : std::string("(missing layout)");
            }));
        }
        entries.push_back(std::move(e));
    }
    widgets.tabStrip->setEntries(std::move(entries), activeTab);
    LayoutRecord layout;
    widgets.tabStrip->setLayoutTab(currentLayout(layout), editMode);
    widgets.tabStrip->setPageArrows(isAllCamerasTab() && pageCount(liveCameraCount(), layoutColumns) > 1);
}

// A value of -1 in a slot means no override. Only slots that differ from what was last sent reach
// the core. Example: leaving a layout that gave camera 3 the value 1 leaves ov[3] at -1, which
// differs from sentOverride 1, so the core gets streamOverride(3, -1).
void ViewController::sendStreamOverrides() {
    int ov[MAX_CAMERAS];
    std::fill(std::begin(ov), std::end(ov), -1);
    LayoutRecord layout;
    if (currentLayout(layout)) layoutStreamOverrides(layout, ov);
    for (int i = 0; i < MAX_CAMERAS; ++i) {
        if (ov[i] == cameras[i].sentOverride) continue;
        cameras[i].sentOverride = ov[i];
        CoreLink::streamOverride(i, ov[i]);
        if (i == selectedCamera) rebuildStreamMenu(i);  // its mark follows the override
    }
}

// editMode comes from the shown layout's stored edit flag, so each layout tab brings its own edit
// state. The placeholders are marked for rebuild because another layout has other empty regions. A
// null layoutHooks skips only its notice.
void ViewController::applyViewOverrides() {
    LayoutRecord layout;
    const bool isLayout = currentLayout(layout);
    editMode = isLayout && layout.edit != 0;
    placeholdersDirty = true;
    widgets.tabStrip->setLayoutTab(isLayout, editMode);
    host.syncMenuChecks();
    sendStreamOverrides();
    updateVisibleCameras();
    if (layoutHooks) layoutHooks->layoutViewChanged();
}

// saveTabs turns the tab list into its stored form, which is copied into the state's fixed text
// fields before the core is told.
void ViewController::saveTabState() {
    const TabSave s = saveTabs(openTabs, activeTab);
    editState([&s](StateSnapshot& state) {
        copyToFixed(state.open_tabs, s.openTabs);
        copyToFixed(state.active_tab, s.activeTab);
    });
    CoreLink::settingsChanged();
}

// Returns true after activating a tab that is already open, so the open methods never add a second
// tab for one key.
bool ViewController::selectOpenTab(const std::string& key) {
    auto it = std::find(openTabs.begin(), openTabs.end(), key);
    if (it == openTabs.end()) return false;
    selectTab(static_cast<int>(it - openTabs.begin()));
    return true;
}

// Appends and activates the tab without applying the view; every caller follows with applyView.
void ViewController::addTab(const std::string& key) {
    openTabs.push_back(key);
    activeTab = static_cast<int>(openTabs.size()) - 1;
}

void ViewController::openAllCamerasTab() {
    if (selectOpenTab(ALL_TAB_KEY)) return;
    addTab(ALL_TAB_KEY);
    applyView(VIEW_TABS);
}

// An id with no stored layout opens nothing.
void ViewController::openLayoutTab(const std::string& id) {
    if (selectOpenTab(id)) return;
    if (!readLayouts([&id](const std::vector<LayoutRecord>& layouts) { return layoutExists(layouts, id); })) return;
    addTab(id);
    applyView(VIEW_TABS);
}

// The key holds the camera's id rather than its index, so cameraIndexFromTabKey finds the camera
// again by id. An out-of-range index or an empty id opens nothing. Only a newly added tab also
// selects the camera.
void ViewController::openCameraTab(int camera) {
    const std::string id = readState([camera](const StateSnapshot& s) {
        return camera < 0 || camera >= s.camera_count ? std::string() : std::string(s.cameras[camera].id);
    });
    if (id.empty()) return;
    const std::string key = CAMERA_TAB_PREFIX + id;
    if (selectOpenTab(key)) return;
    addTab(key);
    selectCamera(camera);
    applyView(VIEW_TABS);
}

// Choosing another tab always leaves focus view. Choosing the tab that is already active returns
// early, so focus view stays as it is.
void ViewController::selectTab(int index) {
    if (index < 0 || index >= static_cast<int>(openTabs.size()) || index == activeTab) return;
    activeTab = index;
    focusView = false;
    applyView(VIEW_TABS);
}

// Closing the active tab activates the tab that moved into its index, or the new last tab when it
// was last. Closing an earlier tab shifts activeTab down, so it keeps naming the same tab.
// Example: tabs A B C with B active; closing B makes C active at 1; closing A leaves B active at
// 0.
void ViewController::closeTab(int index) {
    const int n = static_cast<int>(openTabs.size());
    if (index < 0 || index >= n) return;
    openTabs.erase(openTabs.begin() + index);
    if (index == activeTab)
        activeTab = openTabs.empty() ? -1 : std::min(index, static_cast<int>(openTabs.size()) - 1);
    else if (index < activeTab)
        --activeTab;
    applyView(VIEW_TABS);
}

// On the all-cameras tab the direction steps pages. On a layout tab it moves to the neighbouring
// stored layout, wrapping at the ends. Camera tabs, and the case of no active tab, do nothing.
void ViewController::cycleTab(int direction) {
    if (isAllCamerasTab()) {
        stepPage(direction);
        return;
    }
    const std::string key = activeKey();
    if (key.empty() || key == ALL_TAB_KEY || isCameraTabKey(key)) return;
    const std::string target = readLayouts([&key, direction](const std::vector<LayoutRecord>& layouts) {
        const int n = static_cast<int>(layouts.size());
        if (n == 0) return key;
        // If the active id is not in the list, t stays at the last layout for a negative direction
        // and the first otherwise. Example: 3 layouts, active at 0, direction -1 gives ((0 - 1) %
        // 3 + 3) % 3 = 2.
        int t = direction < 0 ? n - 1 : 0;
        for (int i = 0; i < n; ++i)
            if (key == layouts[static_cast<size_t>(i)].id) t = (((i + direction) % n) + n) % n;
        return std::string(layouts[static_cast<size_t>(t)].id);
    });
    if (target != key) openLayoutTab(target);
}

void ViewController::camerasChanged() {
    // Layout regions that name a camera by id only get its index once it exists.
    const bool resolved = editStateAndLayouts([](StateSnapshot& s, std::vector<LayoutRecord>& layouts) {
        bool any = false;
        for (LayoutRecord& l : layouts) {
            for (int i = 0; i < std::clamp(l.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
                LayoutCell& c = l.cells[i];
                // Skips cells that already have an index or that name no camera. An id matches
                // only a camera not marked deleted, the lowest such index.
                if (c.camera_index >= 0 || c.camera[0] == '\0') continue;
                for (int j = 0; j < s.camera_count && j < MAX_CAMERAS; ++j) {
                    if (!s.cameras[j].deleted && std::strcmp(s.cameras[j].id, c.camera) == 0) {
                        c.camera_index = j;
                        any = true;
                        break;
                    }
                }
            }
        }
        return any;
    });
    // The view refreshes only when some index was filled in. placeholdersDirty is set before
    // relayout so that the new placement uses rebuilt placeholders.
    if (resolved) {
        placeholdersDirty = true;  // a region that now shows its camera loses its placeholder
        sendStreamOverrides();
        updateVisibleCameras();
        relayout();
        updateStatusBar();
    }
}
