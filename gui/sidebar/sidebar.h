#pragma once
// The panel at the left edge of the main window: four collapsible sections,
// Devices (the camera tree), Layouts (the layouts list), View Options and PTZ.
// The sidebar owns no settings: every user action leaves through one of the
// callbacks below, which the main window installs after constructing it; an
// empty callback is never called. The PTZ section's panel reports to the PTZ
// input instead. GUI thread only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "gui/sidebar/camera_tree_plan.h"
#include "gui/sidebar/sidebar_section.h"

class FlatButton;
class wxBoxSizer;

// Where a dragged camera or folder would land in the tree (set by the drag code).
struct TreeDropTarget {
    int kind = 0;  // 0 none
    int camera = -1;
    int folder = -1;
    int parentFolder = -1;
    bool overTree = false;
};

// Attached to every tree item but the hidden root.
class CamTreeData : public wxTreeItemData {
public:
    CamTreeData(int camera, int folder) : cameraIndex(camera), folderIndex(folder) {}
    int cameraIndex;  // -1 for a folder item
    int folderIndex;  // -1 for a camera item
};

class Sidebar : public wxPanel {
public:
    explicit Sidebar(wxWindow* parent);
    ~Sidebar() override;

    // The callbacks, installed by the main window.
    std::function<void(int camera)> onCameraSelected;
    std::function<void(int camera)> onCameraSettings;
    std::function<void(int camera)> onRenameCamera;
    std::function<void(int camera)> onDeleteCamera;
    std::function<void()> onAddCamera;
    std::function<void(int columns)> onGridColumns;  // 0 = automatic
    std::function<void(int mode)> onVideoStretch;    // 0 fit, 1 stretch
    std::function<void(int aspect)> onCellAspect;    // 0 fill, 1 16:9, 2 4:3
    std::function<void(int camera)> onCameraDragStart;
    std::function<void(wxPoint screen)> onCameraDragMove;
    std::function<void(wxPoint screen, bool dropped)> onCameraDragEnd;
    std::function<void(int camera)> onOpenCamera;
    std::function<void()> onNewFolder;
    std::function<void(int folder)> onRenameFolder;
    std::function<void(int folder)> onDeleteFolder;
    std::function<void(int from, int to, bool after)> onMoveFolder;
    std::function<void(const std::string& key)> onOpenTab;
    std::function<void()> onNewLayout;
    std::function<void(const std::string& layoutId)> onRenameLayout;
    std::function<void(const std::string& layoutId)> onDeleteLayout;

    // Sections.
    SidebarSection& addSection(const wxString& title, int stretch);
    // Rebuilds the panel's sizer from the sections' shown and expanded flags.
    void layoutSections();
    // Puts a window (a child of this panel) into the PTZ section as its content.
    void setPtzContent(wxWindow* content);

    // View options.
    void updateGridLabel(int columns);
    void updateVideoLabel(bool stretch);
    void updateCellsLabel(int aspect);

    // Colours from the theme; repaints the panel.
    void applyTheme();

    // The camera tree: refills every item from a plan (the current selection
    // is kept where it still exists), and single-item updates.
    void fillTree(const CameraTreePlan& plan, const std::vector<bool>& streaming);
    void setCameraItem(int camera, const wxString& name, bool streaming);
    void selectCameraItem(int camera);
    // The data of a tree item (null for the root or a foreign item).
    CamTreeData* itemData(const wxTreeItemId& item) const;
    // The key-up relay: a key released in the tree goes to this handler too.
    std::function<void(wxKeyEvent&)> treeKeyUp;

    std::vector<std::unique_ptr<SidebarSection>> sections;  // in creation order
    wxBoxSizer* sizer = nullptr;

    // Devices.
    wxTreeCtrl* tree = nullptr;
    wxTreeItemId root;
    std::vector<wxTreeItemId> cameraItems;  // by camera index; unset for a camera without an item
    std::vector<wxTreeItemId> folderItems;  // by folder index
    std::vector<std::string> folderIds;     // by folder index
    std::set<std::string> collapsedFolders;  // folders the user collapsed since start; not saved
    wxTreeItemId highlightedItem;            // folder highlighted as a drop target
    bool suppressTreeEvents = false;         // the tree is being filled or selected by program

    // View options.
    wxPanel* optionsPanel = nullptr;
    FlatButton* gridButton = nullptr;
    FlatButton* videoButton = nullptr;
    FlatButton* cellsButton = nullptr;

    // Layouts.
    wxListBox* layoutsList = nullptr;
    std::vector<std::string> layoutKeys;  // one per list entry: "all" or a layout id

    // Dragging in the tree.
    int dragCamera = -1;
    int dragFolder = -1;
    bool dragging = false;
    wxPanel* dropLine = nullptr;  // shown while a drop would insert between items
    TreeDropTarget currentDrop;

    // PTZ: the section starts hidden; its content is set with setPtzContent.
    SidebarSection* ptzSection = nullptr;

private:
    void buildTree();
    void buildOptions();
    void showOptionMenu(FlatButton* button, const std::vector<std::pair<int, wxString>>& items);
    void onOptionChosen(int id);
    void makeTreeIcons();

    // Tree events.
    void onTreeSelChanged(wxTreeEvent& e);
    void onTreeItemActivated(wxTreeEvent& e);
    void onTreeItemMenu(wxTreeEvent& e);
    void onTreeBackgroundMenu(wxMouseEvent& e);
    void onFolderCollapsed(wxTreeEvent& e);
    void onFolderExpanded(wxTreeEvent& e);
    void showFolderMenu(int folder);
    void showCameraMenu(const wxTreeItemId& item, int camera);
    void popupAtMouse(wxMenu& menu);
};

// Calls a callback when one is installed.
template <class F, class... A>
void fireCallback(const F& callback, A&&... args) {
    if (callback) callback(std::forward<A>(args)...);
}
