// The Devices section: the camera tree, its icons, filling it from a plan,
// and its selection, activation, collapse and context-menu events.
#include <algorithm>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include "gui/command_ids.h"
#include "gui/sidebar/sidebar.h"

namespace {
// Ids for the folder commands, used only on the popup menus built below, alongside the shared ids
// from command_ids.h.
constexpr int ID_NEW_FOLDER = 6140;
constexpr int ID_RENAME_FOLDER = 6141;
constexpr int ID_DELETE_FOLDER = 6142;

// Positions in the image list; they must follow the Add order in makeTreeIcons: plain camera,
// streaming camera, folder art.
enum TreeImage { IMAGE_CAMERA = 0, IMAGE_STREAMING = 1, IMAGE_FOLDER = 2 };

// Drawn pixel by pixel, without smoothing, so no light fringe shows on a dark tree.
bool inRoundedBody(double x, double y) {
    // A rounded rectangle over x 1..11 and y 4..12 with corner radius 2: the point is clamped into
    // the inner box x 3..9, y 6..10 and kept if it lies within distance 2 of that box. For example
    // (1.5, 4.5) clamps to (3, 6), and its squared distance 4.5 exceeds 4, so that corner pixel
    // stays clear.
    if (x < 1 || x >= 11 || y < 4 || y >= 12) return false;
    const double cx = std::clamp(x, 3.0, 9.0), cy = std::clamp(y, 6.0, 10.0);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 4.0;
}

bool inLens(double x, double y) {
    // The triangle (10, 7), (15, 4), (15, 12).
    if (x < 10 || x > 15) return false;
    const double half = (x - 10) * 4.0 / 5.0;  // 0 at the tip, 4 at the base
    // The lens widens from its tip at y 7 to y 4..12 at x 15; the top edge moves by 0.75·half and
    // the bottom edge by 1.25·half. At x 12.5, half is 2, giving y 5.5..9.5.
    return y >= 7 - half * 0.75 && y <= 7 + half * 1.25;
}

// Samples each pixel at its centre. For a streaming icon, a radius-3 disc centred at (12, 12) is
// drawn green over the grey body. All other pixels get alpha 0, so the white fill never shows.
wxBitmap cameraIcon(bool streaming) {
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    image.InitAlpha();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const bool dot = streaming && (px - 12) * (px - 12) + (py - 12) * (py - 12) <= 9.0;
            const bool body = inRoundedBody(px, py) || inLens(px, py);
            if (dot)
                image.SetRGB(x, y, 67, 160, 71);
            else if (body)
                image.SetRGB(x, y, 117, 117, 117);
            image.SetAlpha(x, y, dot || body ? 255 : 0);
        }
    }
    return wxBitmap(image);
}
}  // namespace

// The root is hidden, so folders and top-level cameras form the first visible level; fillTree adds
// every item under root. The drop line is a 2-pixel child panel of the tree that stays hidden
// until a drag places it.
void Sidebar::buildTree() {
    tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTR_FULL_ROW_HIGHLIGHT | wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_NO_BUTTONS | wxBORDER_NONE,
                          wxDefaultValidator, "treeCtrl");
    makeTreeIcons();
    root = tree->AddRoot("devices");
    tree->Bind(wxEVT_TREE_SEL_CHANGED, &Sidebar::onTreeSelChanged, this);
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &Sidebar::onTreeItemActivated, this);
    tree->Bind(wxEVT_TREE_ITEM_MENU, &Sidebar::onTreeItemMenu, this);
    tree->Bind(wxEVT_RIGHT_DOWN, &Sidebar::onTreeBackgroundMenu, this);
    tree->Bind(wxEVT_TREE_ITEM_COLLAPSED, &Sidebar::onFolderCollapsed, this);
    tree->Bind(wxEVT_TREE_ITEM_EXPANDED, &Sidebar::onFolderExpanded, this);
    // Key-up events go to treeKeyUp and are then skipped, so the tree still handles them.
    tree->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        fireCallback(treeKeyUp, e);
        e.Skip();
    });
    dropLine = new wxPanel(tree, wxID_ANY, wxDefaultPosition, wxSize(-1, 2));
    dropLine->Hide();
}

void Sidebar::makeTreeIcons() {
    // AssignImageList makes the tree own and delete the list; the Add order must match TreeImage.
    auto* images = new wxImageList(16, 16, true);
    images->Add(cameraIcon(false));
    images->Add(cameraIcon(true));
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    tree->AssignImageList(images);
}

// Returns null for an invalid id and for items whose data is not CamTreeData, such as the hidden
// root, which was added without data.
CamTreeData* Sidebar::itemData(const wxTreeItemId& item) const {
    if (!item.IsOk()) return nullptr;
    return dynamic_cast<CamTreeData*>(tree->GetItemData(item));
}

// Rebuilds every item while suppressTreeEvents blocks the selection and collapse handlers, so the
// refill neither fires onCameraSelected nor records folders as collapsed. The selected camera is
// remembered by index and the selected folder by id, since folder indexes may shift, and the
// selection is restored after the refill.
void Sidebar::fillTree(const CameraTreePlan& plan, const std::vector<bool>& streaming) {
    suppressTreeEvents = true;
    int selectedCamera = -1;
    std::string selectedFolder;
    if (CamTreeData* d = itemData(tree->GetSelection())) {
        if (d->cameraIndex >= 0)
            selectedCamera = d->cameraIndex;
        else if (d->folderIndex >= 0 && d->folderIndex < static_cast<int>(folderIds.size()))
            selectedFolder = folderIds[static_cast<size_t>(d->folderIndex)];
    }

    // DeleteChildren invalidates every stored item id, so the tables, the highlight and the drop
    // target are dropped along with the items.
    cameraItems.clear();
    folderItems.clear();
    folderIds.clear();
    highlightedItem = wxTreeItemId();
    currentDrop = TreeDropTarget{};
    dropLine->Hide();
    tree->DeleteChildren(root);

    for (size_t f = 0; f < plan.folders.size(); ++f) {
        const wxTreeItemId item = tree->AppendItem(root, wxString::FromUTF8(plan.folders[f].name), IMAGE_FOLDER, -1,
                                                   new CamTreeData(-1, static_cast<int>(f)));
        folderItems.push_back(item);
        folderIds.push_back(plan.folders[f].id);
    }
    // cameraItems is indexed by camera number and has cameraSlots entries; a camera the plan
    // leaves out, such as a deleted one, keeps a not-ok id, which setCameraItem and
    // selectCameraItem skip.
    cameraItems.assign(static_cast<size_t>(plan.cameraSlots), wxTreeItemId());
    for (const TreeCameraEntry& c : plan.cameras) {
        if (c.camera < 0 || c.camera >= plan.cameraSlots) continue;
        // A camera with no entry in streaming counts as not live.
        const bool live = c.camera < static_cast<int>(streaming.size()) && streaming[static_cast<size_t>(c.camera)];
        // Relies on c.folder being -1 or an index into plan.folders, which is what planCameraTree
        // produces.
        const wxTreeItemId parent = c.folder >= 0 ? folderItems[static_cast<size_t>(c.folder)] : root;
        const wxTreeItemId item = tree->AppendItem(parent, wxString::FromUTF8(c.name),
                                                   live ? IMAGE_STREAMING : IMAGE_CAMERA, -1,
                                                   new CamTreeData(c.camera, -1));
        tree->SetItemBold(item, live);
        cameraItems[static_cast<size_t>(c.camera)] = item;
    }
    // A newly appended folder starts collapsed; each folder is expanded unless its id is in
    // collapsedFolders, so the user's collapsed folders stay collapsed across rebuilds.
    for (size_t f = 0; f < folderItems.size(); ++f)
        if (!collapsedFolders.count(folderIds[f])) tree->Expand(folderItems[f]);

    if (selectedCamera >= 0 && selectedCamera < static_cast<int>(cameraItems.size()) &&
        cameraItems[static_cast<size_t>(selectedCamera)].IsOk()) {
        tree->SelectItem(cameraItems[static_cast<size_t>(selectedCamera)]);
    } else if (!selectedFolder.empty()) {
        for (size_t f = 0; f < folderIds.size(); ++f)
            if (folderIds[f] == selectedFolder) tree->SelectItem(folderItems[f]);
    }
    suppressTreeEvents = false;
}

// Updates one row in place without a rebuild, and ignores out-of-range or unlisted cameras. Bold
// marks a streaming camera; the icon stays as fillTree set it.
void Sidebar::setCameraItem(int camera, const wxString& name, bool streaming) {
    if (camera < 0 || camera >= static_cast<int>(cameraItems.size())) return;
    const wxTreeItemId item = cameraItems[static_cast<size_t>(camera)];
    if (!item.IsOk()) return;
    tree->SetItemText(item, name);
    tree->SetItemBold(item, streaming);
}

// Events are suppressed while selecting, so selecting from the program does not call
// onCameraSelected back.
void Sidebar::selectCameraItem(int camera) {
    if (camera < 0 || camera >= static_cast<int>(cameraItems.size())) return;
    const wxTreeItemId item = cameraItems[static_cast<size_t>(camera)];
    if (!item.IsOk()) return;
    suppressTreeEvents = true;
    tree->SelectItem(item);
    tree->EnsureVisible(item);
    suppressTreeEvents = false;
}

void Sidebar::onTreeSelChanged(wxTreeEvent& e) {
    if (suppressTreeEvents) return;
    // Only camera items report a selection; selecting a folder does nothing here.
    if (CamTreeData* d = itemData(e.GetItem()); d && d->cameraIndex >= 0) fireCallback(onCameraSelected, d->cameraIndex);
}

void Sidebar::onTreeItemActivated(wxTreeEvent& e) {
    CamTreeData* d = itemData(e.GetItem());
    if (d && d->cameraIndex >= 0) {
        fireCallback(onOpenCamera, d->cameraIndex);
        return;
    }
    e.Skip();  // a folder opens or closes
}

void Sidebar::onTreeItemMenu(wxTreeEvent& e) {
    CamTreeData* d = itemData(e.GetItem());
    // Items with data and a negative camera index are folders and get the folder menu.
    if (!d) return;
    if (d->cameraIndex >= 0)
        showCameraMenu(e.GetItem(), d->cameraIndex);
    else
        showFolderMenu(d->folderIndex);
}

void Sidebar::onTreeBackgroundMenu(wxMouseEvent& e) {
    int flags = 0;
    // A hit counts as an item only with wxTREE_HITTEST_ONITEM set; a row hit outside that area, or
    // empty space, gets the background menu, whose only command is New Folder.
    const wxTreeItemId item = tree->HitTest(e.GetPosition(), flags);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEM)) {
        e.Skip();  // the item menu follows
        return;
    }
    wxMenu menu;
    menu.Append(ID_NEW_FOLDER, "New Folder...");
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent&) { CallAfter([this] { fireCallback(onNewFolder); }); }, ID_NEW_FOLDER);
    popupAtMouse(menu);
}

void Sidebar::showFolderMenu(int folder) {
    wxMenu menu;
    menu.Append(ID_NEW_FOLDER, "New Folder...");
    menu.Append(ID_RENAME_FOLDER, "Rename Folder...");
    menu.Append(ID_DELETE_FOLDER, "Delete Folder");
    // The folder index is fixed when the menu opens. The command id is copied into the deferred
    // call because the event is gone by the time that call runs.
    menu.Bind(wxEVT_MENU, [this, folder](wxCommandEvent& e) {
        CallAfter([this, folder, id = e.GetId()] {
            if (id == ID_NEW_FOLDER) fireCallback(onNewFolder);
            if (id == ID_RENAME_FOLDER) fireCallback(onRenameFolder, folder);
            if (id == ID_DELETE_FOLDER) fireCallback(onDeleteFolder, folder);
        });
    });
    popupAtMouse(menu);
}

// Each command maps to one callback with the camera index captured at opening; an id outside these
// five does nothing.
void Sidebar::showCameraMenu(const wxTreeItemId& item, int camera) {
    tree->SelectItem(item);  // its selection event makes it the selected camera
    wxMenu menu;
    menu.Append(ID_CAMERA_SETTINGS, "Camera Settings...");
    menu.Append(ID_RENAME, "Rename...");
    menu.Append(ID_DELETE_CAMERA, "Delete Camera...");
    menu.AppendSeparator();
    menu.Append(ID_ADD_CAMERA, "Add Camera...");
    menu.Append(ID_NEW_FOLDER, "New Folder...");
    menu.Bind(wxEVT_MENU, [this, camera](wxCommandEvent& e) {
        CallAfter([this, camera, id = e.GetId()] {
            switch (id) {
                case ID_CAMERA_SETTINGS: fireCallback(onCameraSettings, camera); break;
                case ID_RENAME: fireCallback(onRenameCamera, camera); break;
                case ID_DELETE_CAMERA: fireCallback(onDeleteCamera, camera); break;
                case ID_ADD_CAMERA: fireCallback(onAddCamera); break;
                case ID_NEW_FOLDER: fireCallback(onNewFolder); break;
                default: break;
            }
        });
    });
    popupAtMouse(menu);
}

// The menu's commands are handled on the menu itself, never by the window's
// handlers of the same ids. A chosen command runs once the tree's own event
// handling is over (CallAfter): it may rebuild every item of the tree.
void Sidebar::popupAtMouse(wxMenu& menu) { tree->PopupMenu(&menu, tree->ScreenToClient(wxGetMousePosition())); }

// Collapse and expand state is recorded by folder id, not index, because fillTree renumbers
// folders. The events are suppressed during fillTree, whose own Expand calls would otherwise fire
// them.
void Sidebar::onFolderCollapsed(wxTreeEvent& e) {
    if (suppressTreeEvents) return;
    CamTreeData* d = itemData(e.GetItem());
    if (d && d->cameraIndex < 0 && d->folderIndex >= 0 && d->folderIndex < static_cast<int>(folderIds.size()))
        collapsedFolders.insert(folderIds[static_cast<size_t>(d->folderIndex)]);
}

void Sidebar::onFolderExpanded(wxTreeEvent& e) {
    if (suppressTreeEvents) return;
    CamTreeData* d = itemData(e.GetItem());
    if (d && d->cameraIndex < 0 && d->folderIndex >= 0 && d->folderIndex < static_cast<int>(folderIds.size()))
        collapsedFolders.erase(folderIds[static_cast<size_t>(d->folderIndex)]);
}
