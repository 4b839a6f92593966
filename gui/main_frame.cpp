// The main window: construction, the command table, the event wiring, the
// commands handled here and the close sequence.
#include "gui/main_frame.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/wx.h>

#include "gui/app.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/camera_commands.h"
#include "gui/video_input/focus_key_input.h"
#include "gui/command_ids.h"
#include "gui/connect_retry.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/file_commands.h"
#include "gui/frame_delivery.h"
#include "gui/keeping/keeping.h"
#include "gui/layout_edit/layouts.h"
#include "gui/power_resume.h"
#include "gui/render_link.h"
#include "gui/resources.h"
#include "gui/sidebar/camera_drag.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/ptz_section.h"
#include "gui/sidebar/sidebar.h"
#include "gui/settings_notice.h"
#include "gui/status_panel.h"
#include "gui/tab_strip.h"
#include "gui/theme.h"
#include "gui/video_input/ptz_input.h"
#include "gui/window_placement.h"

namespace {
// The top-level menus in the order buildMenuBar lays them out.
const std::vector<const char*> MENU_ORDER = {"&File", "&View", "&Cameras", "&Stream", "&Help"};
}  // namespace

// Construction order matters: PTZ input and the command rows come first, the widgets before the
// controller that takes them, and each helper after the parts it takes references to.
MainFrame::MainFrame() : wxFrame(nullptr, wxID_ANY, "Halvorine Vivuvoz", wxDefaultPosition, wxSize(1280, 800)) {
    SetIcons(appIcons());
    ptz = std::make_unique<PtzInput>(static_cast<PtzInputHost&>(*this), *this);
    commands = commandRows();
    SetMenuBar(buildMenuBar(MENU_ORDER, commands));
    // The stream menu is found by its label, so it has to match the label in MENU_ORDER.
    streamMenu = GetMenuBar()->GetMenu(static_cast<size_t>(GetMenuBar()->FindMenu("&Stream")));

    // The sidebar is built before the sizers, since the row sizer adds it.
    buildSidebar();
    auto* column = new wxBoxSizer(wxVERTICAL);
    tabStrip = new TabStrip(this);
    gridPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    gridPanel->SetBackgroundColour(wxColour(17, 17, 17));
    emptyLabel = new wxStaticText(gridPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    emptyLabel->SetForegroundColour(wxColour(136, 136, 136));
    emptyLabel->SetFont(emptyLabel->GetFont().Larger());
    statusPanel = new StatusPanel(this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(sidebar, 0, wxEXPAND);
    column->Add(tabStrip, 0, wxEXPAND);
    column->Add(gridPanel, 1, wxEXPAND);
    row->Add(column, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND);
    outer->Add(statusPanel, 0, wxEXPAND);
    SetSizer(outer);

    // The controller takes the widgets made above; the PTZ section, layouts and camera drag below
    // all take the controller.
    controller = std::make_unique<ViewController>(*this, static_cast<ViewHost&>(*this), *ptz,
                                                  ViewWidgets{tabStrip, gridPanel, emptyLabel, statusPanel, streamMenu, sidebar},
                                                  cells, cameras);
    ptzSection = std::make_unique<PtzSection>(*sidebar, *ptz, *controller, cameras);
    layouts = std::make_unique<Layouts>(
        LayoutsParts{*this, *controller, *sidebar, *tabStrip, *gridPanel, *ptz, cells, cameras});
    // Takes layouts->editor(), so Layouts has to exist first.
    cameraDrag = std::make_unique<CameraDrag>(
        CameraDragParts{*this, *gridPanel, *controller, cells, layouts->editor(), *ptz, *sidebar, *deviceTree});

    // Until a camera list is at hand, a double-click on the empty view opens All Cameras.
    auto openAll = [this](wxMouseEvent&) {
        // Only while no tab is open; with tabs, a double-click on the empty area does nothing.
        if (controller->noTabs()) controller->openAllCamerasTab();
    };
    gridPanel->Bind(wxEVT_LEFT_DCLICK, openAll);
    emptyLabel->Bind(wxEVT_LEFT_DCLICK, openAll);
    tabStrip->onSelect = [this](int tab) { controller->selectTab(tab); };
    tabStrip->onClose = [this](int tab) { controller->closeTab(tab); };
    tabStrip->onPrevPage = [this] { controller->stepPage(-1); };
    tabStrip->onNextPage = [this] { controller->stepPage(+1); };

    applyDarkTitleBar(this);
    applyThemeColours();
    // Field 1 shows the start-up status until something replaces it.
    SetStatusText("Starting...", 1);
    // Settings notices write to status field 2.
    settingsNotice = std::make_unique<SettingsNotice>([this](const wxString& text) { SetStatusText(text, 2); });
    renderSetVideoStretch(readState([](const StateSnapshot& s) { return s.video_stretch != 0; }));
    // The keeper is made before the file commands, which take a reference to it.
    keeper = std::make_unique<Keeping>(static_cast<KeepingHost&>(*this));
    fileCommands = std::make_unique<FileCommands>(*this, *keeper, [this] { camerasChanged(); });
    // Retries ask the frame whether a camera is still wanted, so a deleted or disconnected camera
    // stops retrying.
    connectRetry = std::make_unique<ConnectRetry>([this](int camera) { return cameraWanted(camera); });
    cameraCommands = std::make_unique<CameraCommands>(
        static_cast<CameraCommandsHost&>(*this),
        CameraCommandParts{*this, *controller, cameras, cells, *connectRetry, *ptz, *ptzSection, *deviceTree});
    cameraCommands->bindSidebar(*sidebar);
    // Needs the camera commands and layouts made above, so it comes last among the helpers.
    focusKeys = std::make_unique<FocusKeyInput>(FocusKeyParts{*this, *sidebar, ptzSection->panel(), *ptz, *controller,
                                                              cells, *cameraCommands, *layouts, *deviceTree});
    // The cells exist before tabs are restored, since restored tabs show them.
    buildCells();
    controller->restoreTabs();
    // Events are bound once every member their handlers reach exists.
    bindEvents();
    restorePlacement();
    // After the tabs are restored, so the check marks show their state.
    syncMenuChecks();
    resumeWatch = std::make_unique<PowerResumeWatch>([this] { onPowerResume(); });
}

MainFrame::~MainFrame() {
    // The global pointer is cleared only when it still names this frame.
    if (mainFrame.load() == this) mainFrame.store(nullptr);
    // The child windows' handlers call into this frame (focus moves as each child goes): the
    // children go while the members they reach are still here, and the frame's own handlers
    // take no event once its members start to go.
    closing.store(true);
    DestroyChildren();
    SetEvtHandlerEnabled(false);
}

// One row per menu command. Rows without a handler belong to dialogs, panels
// and editors that are not part of this build: their items stay, disabled.
std::vector<CommandRow> MainFrame::commandRows() {
    using K = CommandKind;
    // Reads controller when a row runs, not now: commandRows runs before the controller is
    // created.
    auto views = [this] { return controller.get(); };
    std::vector<CommandRow> rows = {
        {ID_OPTIONS, "&File", "&Options...", "", "Startup and output folder settings", K::Normal, false,
         [this](wxCommandEvent&) { fileCommands->showOptions(); }},
        {ID_IMPORT_DEVICES, "&File", "&Import Devices...", "",
         "Import cameras from an XML file (into an 'Imported' folder)", K::Normal, true,
         [this](wxCommandEvent&) { fileCommands->importDevices(); }},
        {ID_EXPORT_DEVICES, "&File", "&Export Devices...", "", "Export all cameras to an XML file", K::Normal, false,
         [this](wxCommandEvent&) { fileCommands->exportDevices(); }},
        {ID_EXIT, "&File", "E&xit", "Alt+F4", "", K::Normal, true, [this](wxCommandEvent&) { Close(true); }},

        {ID_FOCUS_VIEW, "&View", "&Focus View", "F12", "Selected camera fills the window (double-click the video)",
         K::Check, false, [views](wxCommandEvent&) { views()->toggleFocusView(); }, nullptr,
         [views] { return views()->inFocusView(); }},
        {ID_FULL_SCREEN, "&View", "Full &Screen", "F11", "Full-screen window, all chrome hidden", K::Check, false,
         [views](wxCommandEvent&) { views()->toggleFullScreen(); }, nullptr, [this] { return IsFullScreen(); }},
        {ID_FOCUS_FULL_SCREEN, "&View", "Focus + Full Screen", "Ctrl+F12",
         "Full screen showing only the selected camera", K::Normal, false,
         [views](wxCommandEvent&) { views()->toggleFocusFullScreen(); }},
        {ID_ESCAPE, nullptr, "", "", "", K::Normal, false, [this](wxCommandEvent&) { focusKeys->escape(); }},
    };
    // Index i is the grid choice: 0 Auto, 1 for 1x1 up to 4 for 4x4; the check mark follows
    // gridColumns() == i.
    const char* gridLabels[] = {"&Auto", "&1x1", "&2x2", "&3x3", "&4x4"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({ID_GRID_AUTO + i, "&View/&Grid Layout", gridLabels[i], "", "", K::Radio, i == 0,
                        [this, i](wxCommandEvent&) { setGridColumns(i); }, nullptr,
                        [views, i] { return views()->gridColumns() == i; }});
    const std::vector<CommandRow> more = {
        {ID_EDIT_MODE, "&View", "Layout &Edit Mode", "Ctrl+E",
         "Merge, split, and clear cells in the active layout tab (persists per layout)", K::Check, false,
         [this](wxCommandEvent& e) { layouts->toggleEditMode(e.IsChecked()); }, nullptr,
         [views] { return views()->inEditMode(); }},
        {ID_PREV_PAGE, "&View", "&Previous Page / Layout", "PgUp",
         "All Cameras: previous cameras page; layout tab: previous layout", K::Normal, false,
         [views](wxCommandEvent&) { views()->cycleTab(-1); }},
        {ID_NEXT_PAGE, "&View", "&Next Page / Layout", "PgDn",
         "All Cameras: next cameras page; layout tab: next layout", K::Normal, false,
         [views](wxCommandEvent&) { views()->cycleTab(+1); }},
        {ID_SIDEBAR, "&View", "Camera &Sidebar", "F9", "Show the camera list sidebar", K::Check, true,
         [this](wxCommandEvent& e) { toggleSidebar(e.IsChecked()); }, nullptr, [this] { return sidebarShown; }},
        {ID_CAPTIONS, "&View", "Cell Ca&ptions", "Ctrl+B", "Always-on per-cell caption bars (name + status)", K::Check,
         false, [views](wxCommandEvent& e) { views()->setCaptions(e.IsChecked()); }, nullptr,
         [views] { return views()->captionsShown(); }},

        {ID_CONNECT, "&Cameras", "&Connect", "Ctrl+R", "Connect the selected camera", K::Normal, false,
         [this](wxCommandEvent&) { cameraCommands->setSelectedConnected(true); }},
        {ID_DISCONNECT, "&Cameras", "&Disconnect", "", "Disconnect the selected camera", K::Normal, false,
         [this](wxCommandEvent&) { cameraCommands->setSelectedConnected(false); }},
        {ID_ADD_CAMERA, "&Cameras", "&Add Camera...", "", "Add a camera to the list", K::Normal, true,
         [this](wxCommandEvent&) { cameraCommands->add(); }},
        {ID_CAMERA_SETTINGS, "&Cameras", "Camera &Settings...", "Ctrl+,", "Edit the selected camera", K::Normal,
         false, [this](wxCommandEvent&) { cameraCommands->edit(controller->selected()); },
         [this] { return cameraCommands && cameraCommands->allowed(); }},
        {ID_RENAME, "&Cameras", "&Rename...", "F2",
         "Rename the selected camera (or the layout/folder selected in the sidebar)", K::Normal, false,
         [this](wxCommandEvent&) { focusKeys->rename(); }},
        {ID_DELETE_CAMERA, "&Cameras", "&Delete Camera...", "Del", "Delete the selected camera (after confirmation)",
         K::Normal, false, [this](wxCommandEvent&) { focusKeys->deleteCamera(); },
         [this] { return cameraCommands && cameraCommands->allowed(); }},

        {ID_ABOUT, "&Help", "&About...", "", "", K::Normal, false, [this](wxCommandEvent& e) { onAbout(e); }},
    };
    // The grid rows stay between the first list and these in the single row vector.
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

void MainFrame::bindEvents() {
    // Binds each row's handler to its id.
    bindCommands(*this, commands);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) {
            const int selected = controller->selected();
            // The id's offset is the profile index: ID_STREAM_FIRST + 2 chooses profile 2; with no
            // selected camera (negative) nothing happens.
            if (selected >= 0) controller->applyProfileChoice(selected, e.GetId() - ID_STREAM_FIRST);
        },
        ID_STREAM_FIRST, ID_STREAM_LAST);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);
    // A fresh id so this timer's events reach onFrameClock only.
    frameClock.SetOwner(this, wxWindow::NewControlId());
    Bind(wxEVT_TIMER, &MainFrame::onFrameClock, this, frameClock.GetId());
    Bind(wxEVT_SYS_COLOUR_CHANGED, &MainFrame::onThemeChange, this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        onMoveOrSize();
        // Skip keeps the default move handling running after the rectangle is tracked.
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        onMoveOrSize();
        // Skip keeps the default size handling, such as the sizer layout, running.
        e.Skip();
    });
    // Escape has no menu item: it is taken before any child sees it. The other
    // keys travel with their menu labels (GTK keeps them working in full screen).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Escape with any modifier goes on like other keys.
        if (e.GetKeyCode() == WXK_ESCAPE && !e.HasAnyModifiers()) {
            focusKeys->escape();
            return;
        }
        e.Skip();
    });
    // Bound after the frame's own key hook, so the PTZ keys run first and pass on what they do not take.
    ptz->bindWindow();
    ptz->relayKeyUps(gridPanel);
    // Bound last, so it sees every key first: Tab walks the focus ring, any other key goes on.
    focusKeys->bindWindow();
}

// Each mark comes from the row's check function, read now.
void MainFrame::syncMenuChecks() { syncCommandMarks(GetMenuBar(), commands); }

void MainFrame::onMoveOrSize() {
    // A maximised, full-screen, minimised or hidden window's rectangle is never recorded, so
    // normalRect keeps the last normal one that onClose saves.
    if (IsMaximized() || IsFullScreen() || IsIconized() || !IsShown()) return;
    normalRect = wxRect(GetPosition(), GetSize());
}

void MainFrame::restorePlacement() {
    struct Saved {
        ScreenRect rect;
        bool maximized, fullscreen;
    };
    const Saved saved = readState([](const StateSnapshot& s) {
        return Saved{
            {s.window_x, s.window_y, s.window_w, s.window_h}, s.window_maximized != 0, s.start_fullscreen != 0};
    });
    // A saved rectangle too small or off every display is ignored and the 1280x800 default stays.
    if (placementLargeEnough(saved.rect)) {
        std::vector<ScreenRect> displays;
        // Display geometries are collected for the on-screen test.
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
            const wxRect r = wxDisplay(i).GetGeometry();
            displays.push_back({r.x, r.y, r.width, r.height});
        }
        const ScreenRect& r = saved.rect;
        if (placementOnScreen(r, displays)) {
            SetSize(r.x, r.y, r.w, r.h);
            guiLog("[gui] startup: restored placement %d,%d %dx%d\n", r.x, r.y, r.w, r.h);
        } else {
            guiLog("[gui] startup: saved placement off-screen, using default\n");
        }
    }
    // Taken from the real window either way, so a close before any move still saves a rectangle.
    normalRect = wxRect(GetPosition(), GetSize());
    windowMaximized = saved.maximized;
    // Kept until enterStartupFullScreen runs.
    startFullscreen = saved.fullscreen;
}

void MainFrame::enterStartupFullScreen() {
    // Only when the saved state asked to start in full screen.
    if (startFullscreen) controller->enterStartupFullScreen();
}

void MainFrame::applyThemeColours() {
    SetBackgroundColour(Theme::background);
    sidebar->applyTheme();
    statusPanel->applyTheme();
    // The tab strip is only repainted.
    tabStrip->Refresh();
    Refresh();
}

void MainFrame::SetStatusText(const wxString& text, int number) {
    // Calls before the status panel exists are dropped.
    if (!statusPanel) return;
    // Fields 0 and 2 keep their number; any other number, such as 5 or -1, goes to field 1.
    statusPanel->setText(number == 0 || number == 2 ? number : 1, text);
}

CameraCell* MainFrame::keepingCell(int camera) {
    // Out-of-range cameras give null.
    if (camera < 0 || camera >= cellCount()) return nullptr;
    return cells[static_cast<size_t>(camera)];
}

// Deleted or disconnected cameras are not; the camera's record may not ask to connect at start.
bool MainFrame::keepingCameraWanted(int camera) { return controller->validCamera(camera) && cameras[camera].wanted; }

// Empty while there is no status panel.
wxString MainFrame::keepingStatus() { return statusPanel ? statusPanel->text(1) : wxString(); }

void MainFrame::keepingPreparingEnded() {
    // Skipped while the controller does not exist.
    if (controller) controller->updateVisibleCameras();
}

// False while there is no keeper.
bool MainFrame::recordStartPreparing(int camera) { return keeper && keeper->preparingStart(camera); }

// The client area's bottom-right corner, above the status bar.
wxPoint MainFrame::toastCorner() {
    const wxSize client = GetClientSize();
    // The bottom is the status panel's top when it is shown, the client area's bottom otherwise.
    const int bottom = statusPanel && statusPanel->IsShown() ? statusPanel->GetPosition().y : client.y;
    // Returned in screen coordinates.
    return ClientToScreen(wxPoint(client.x, bottom));
}

void MainFrame::onClose(wxCloseEvent& e) {
    // Only the first close runs the sequence; any later close event, or one after the destructor
    // set the flag, gets the default handling.
    if (closing.exchange(true)) {
        e.Skip();
        return;
    }
    // wxNOT_FOUND is saved as -1.
    const int screen = wxDisplay::GetFromWindow(this);
    editState([this, screen](StateSnapshot& s) {
        // The tracked normal rectangle, not the maximised or full-screen one.
        s.window_x = normalRect.x;
        s.window_y = normalRect.y;
        s.window_w = normalRect.width;
        s.window_h = normalRect.height;
        // Maximised is saved as its current state, beside the normal rectangle.
        s.window_maximized = IsMaximized() ? 1 : 0;
        s.window_screen = screen == wxNOT_FOUND ? -1 : screen;
        guiLog("[gui] close: placement %d,%d %dx%d max=%d screen=%d\n", s.window_x, s.window_y, s.window_w, s.window_h,
               s.window_maximized, s.window_screen);
    });
    // The core hears of the changed settings before it is told to quit.
    CoreLink::settingsChanged();
    CoreLink::quit();
    // The frame timer stops before the frames are flushed and the cells' held frames returned.
    frameClock.Stop();
    keeper->end();
    flushFrames();
    for (CameraCell* cell : cells) returnHeldFrame(cell);
    // The global pointer is cleared here too, before retries stop and the window is destroyed.
    mainFrame.store(nullptr);
    connectRetry->stopAll();
    dismissSplash();
    Destroy();
}

void MainFrame::onAbout(wxCommandEvent&) {
    wxDialog dlg(this, wxID_ANY, "About Halvorine Vivuvoz");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxBitmap splash = loadPngResource();
    // The picture is added only when the resource loaded.
    if (splash.IsOk()) sizer->Add(new wxStaticBitmap(&dlg, wxID_ANY, splash), 0, wxALIGN_CENTER);
    auto* text = new wxStaticText(
        &dlg, wxID_ANY, "A multi-camera ONVIF/RTSP grid viewer with VAAPI\nhardware-accelerated video decode.",
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    text->SetFont(dlg.GetFont().Bold());
    sizer->Add(text, 0, wxALIGN_CENTER | wxTOP, 14);
    sizer->Add(dlg.CreateStdDialogButtonSizer(wxOK), 0, wxALIGN_CENTER | wxALL, 12);
    dlg.SetSizerAndFit(sizer);
    dlg.SetIcons(appIcons());
    applyDarkTitleBar(&dlg);
    dlg.CentreOnParent();
    // Modal; the dialog lives on the stack until it closes.
    dlg.ShowModal();
}

void MainFrame::onPowerResume() {
    guiLog("[gui] power resume: restarting streams\n");
    // On resume from sleep the core is asked to reset its devices.
    CoreLink::deviceReset();
}

void MainFrame::onThemeChange(wxSysColourChangedEvent& e) {
    // Skip first, so the event goes on even when the theme is unchanged.
    e.Skip();
    const bool dark = systemPrefersDark();
    // The event can come without a dark or light switch; nothing is redone then.
    if (dark == Theme::dark) return;
    guiLog("[gui] theme: OS switched to %s\n", dark ? "dark" : "light");
    applyPalette(dark);
    applyDarkTitleBar(this);
    applyThemeColours();
}
