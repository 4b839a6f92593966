// The Devices section: the camera tree, its icons, filling it from a plan,
// and its selection, activation, collapse and context-menu events.
#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include "gui/command_ids.h"
#include "gui/sidebar/sidebar.h"

namespace {
constexpr int ID_NEW_FOLDER = 6140;
constexpr int ID_RENAME_FOLDER = 6141;
constexpr int ID_DELETE_FOLDER = 6142;

enum TreeImage { IMAGE_CAMERA = 0, IMAGE_STREAMING = 1, IMAGE_FOLDER = 2 };

wxBitmap cameraIcon(bool streaming) {
    wxBitmap bmp(16, 16);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxColour grey(117, 117, 117);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(grey));
        dc.DrawRoundedRectangle(1, 4, 10, 8, 2);
        const wxPoint lens[] = {{10, 7}, {15, 4}, {15, 12}};
        dc.DrawPolygon(3, lens);
        if (streaming) {
            dc.SetBrush(wxBrush(wxColour(67, 160, 71)));
            dc.DrawEllipse(9, 9, 6, 6);
        }
    }
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    return bmp;
}
}  // namespace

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
    tree->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        fireCallback(treeKeyUp, e);
        e.Skip();
    });
    dropLine = new wxPanel(tree, wxID_ANY, wxDefaultPosition, wxSize(-1, 2));
    dropLine->Hide();
}

void Sidebar::makeTreeIcons() {
    auto* images = new wxImageList(16, 16, true);
    images->Add(cameraIcon(false));
    images->Add(cameraIcon(true));
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    tree->AssignImageList(images);
}

CamTreeData* Sidebar::itemData(const wxTreeItemId& item) const {
    if (!item.IsOk()) return nullptr;
    return dynamic_cast<CamTreeData*>(tree->GetItemData(item));
}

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
    cameraItems.assign(static_cast<size_t>(plan.cameraSlots), wxTreeItemId());
    for (const TreeCameraEntry& c : plan.cameras) {
        if (c.camera < 0 || c.camera >= plan.cameraSlots) continue;
        const bool live = c.camera < static_cast<int>(streaming.size()) && streaming[static_cast<size_t>(c.camera)];
        const wxTreeItemId parent = c.folder >= 0 ? folderItems[static_cast<size_t>(c.folder)] : root;
        const wxTreeItemId item = tree->AppendItem(parent, wxString::FromUTF8(c.name),
                                                   live ? IMAGE_STREAMING : IMAGE_CAMERA, -1,
                                                   new CamTreeData(c.camera, -1));
        tree->SetItemBold(item, live);
        cameraItems[static_cast<size_t>(c.camera)] = item;
    }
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

void Sidebar::setCameraItem(int camera, const wxString& name, bool streaming) {
    if (camera < 0 || camera >= static_cast<int>(cameraItems.size())) return;
    const wxTreeItemId item = cameraItems[static_cast<size_t>(camera)];
    if (!item.IsOk()) return;
    tree->SetItemText(item, name);
    tree->SetItemBold(item, streaming);
}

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
    if (!d) return;
    if (d->cameraIndex >= 0)
        showCameraMenu(e.GetItem(), d->cameraIndex);
    else
        showFolderMenu(d->folderIndex);
}

void Sidebar::onTreeBackgroundMenu(wxMouseEvent& e) {
    int flags = 0;
    const wxTreeItemId item = tree->HitTest(e.GetPosition(), flags);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEM)) {
        e.Skip();  // the item menu follows
        return;
    }
    wxMenu menu;
    menu.Append(ID_NEW_FOLDER, "New Folder...");
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent&) { fireCallback(onNewFolder); }, ID_NEW_FOLDER);
    popupAtMouse(menu);
}

void Sidebar::showFolderMenu(int folder) {
    wxMenu menu;
    menu.Append(ID_NEW_FOLDER, "New Folder...");
    menu.Append(ID_RENAME_FOLDER, "Rename Folder...");
    menu.Append(ID_DELETE_FOLDER, "Delete Folder");
    menu.Bind(wxEVT_MENU, [this, folder](wxCommandEvent& e) {
        if (e.GetId() == ID_NEW_FOLDER) fireCallback(onNewFolder);
        if (e.GetId() == ID_RENAME_FOLDER) fireCallback(onRenameFolder, folder);
        if (e.GetId() == ID_DELETE_FOLDER) fireCallback(onDeleteFolder, folder);
    });
    popupAtMouse(menu);
}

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
        switch (e.GetId()) {
            case ID_CAMERA_SETTINGS: fireCallback(onCameraSettings, camera); break;
            case ID_RENAME: fireCallback(onRenameCamera, camera); break;
            case ID_DELETE_CAMERA: fireCallback(onDeleteCamera, camera); break;
            case ID_ADD_CAMERA: fireCallback(onAddCamera); break;
            case ID_NEW_FOLDER: fireCallback(onNewFolder); break;
            default: break;
        }
    });
    popupAtMouse(menu);
}

// The menu's commands are handled on the menu itself, never by the window's
// handlers of the same ids.
void Sidebar::popupAtMouse(wxMenu& menu) { tree->PopupMenu(&menu, tree->ScreenToClient(wxGetMousePosition())); }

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
