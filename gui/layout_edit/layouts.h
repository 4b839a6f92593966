#pragma once
// The named layouts: the sidebar's layouts list and its commands (new,
// rename, delete), edit mode and the region menu through the layout editor,
// and the placeholders the view shows for a layout's empty regions. Owned by
// the main window; GUI thread only.
#include <string>
#include <vector>

#include "gui/layout_edit/layout_editor.h"
#include "gui/view_host.h"

class CameraCell;
class CameraViews;
class PtzInput;
class Sidebar;
class TabStrip;
class ViewController;
class wxFrame;
class wxWindow;

// The parts of the window the layouts work with.
struct LayoutsParts {
    wxFrame& frame;  // the dialogs' parent, the status bar, full screen
    ViewController& view;
    Sidebar& sidebar;
    TabStrip& tabStrip;
    wxWindow& grid;  // the placeholders' parent
    PtzInput& ptz;   // a key released on a placeholder ends a held PTZ key
    const std::vector<CameraCell*>& cells;
    CameraViews& cameras;
};

class Layouts final : public ViewLayoutHooks {
public:
    // Installs the layouts list's and the tab strip's callbacks, fills the
    // list and hands the view its layout hooks.
    explicit Layouts(const LayoutsParts& parts);
    Layouts(const Layouts&) = delete;
    Layouts& operator=(const Layouts&) = delete;

    LayoutEditor& editor() { return layoutEditor; }
    void toggleEditMode(bool on);
    // Right-click on a camera: the region menu when the shown layout holds it; false otherwise.
    bool showRegionMenu(int camera) { return layoutEditor.showRegionMenu(camera); }

    void newLayout();
    void renameLayout(const std::string& id);
    void deleteLayout(const std::string& id);
    void rebuildList();

    PlaceholderCell* makePlaceholder(GridRegion region) override;
    void layoutViewChanged() override { layoutEditor.viewChanged(); }

private:
    void logGeometry();

    LayoutsParts parts;
    LayoutEditor layoutEditor;
};
