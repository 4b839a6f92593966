// The main window: construction, menus, the commands handled here and the
// close sequence.
#include "gui/main_frame.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/command_ids.h"
#include "gui/diag/gui_log.h"
#include "gui/power_resume.h"
#include "gui/render_link.h"
#include "gui/resources.h"
#include "gui/status_panel.h"
#include "gui/tab_strip.h"
#include "gui/theme.h"
#include "gui/window_placement.h"

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Halvorine Vivuvoz", wxDefaultPosition, wxSize(1280, 800)),
      ptzKeyStopTimer(this, ID_TIMER_PTZ_KEY_STOP),
      ptzKeyWatchTimer(this, ID_TIMER_PTZ_KEY_WATCH),
      wheelStopTimer(this, ID_TIMER_WHEEL_STOP) {
    sentOverrides.fill(-1);
    SetIcons(appIcons());
    buildMenus();

    auto* column = new wxBoxSizer(wxVERTICAL);
    tabStrip = new TabStrip(this);
    gridPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    gridPanel->SetBackgroundColour(wxColour(17, 17, 17));
    emptyLabel = new wxStaticText(gridPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    emptyLabel->SetForegroundColour(wxColour(136, 136, 136));
    emptyLabel->SetFont(emptyLabel->GetFont().Larger());
    gridPanel->Bind(wxEVT_SIZE, &MainFrame::onGridSize, this);
    // Until a camera list is at hand, a double-click on the empty view opens All Cameras.
    auto openAll = [this](wxMouseEvent&) {
        if (openTabs.empty()) openAllCamerasTab();
    };
    gridPanel->Bind(wxEVT_LEFT_DCLICK, openAll);
    emptyLabel->Bind(wxEVT_LEFT_DCLICK, openAll);
    statusPanel = new StatusPanel(this);
    tabStrip->onSelect = [this](int tab) { selectTab(tab); };
    tabStrip->onClose = [this](int tab) { closeTab(tab); };
    tabStrip->onPrevPage = [this] { stepPage(-1); };
    tabStrip->onNextPage = [this] { stepPage(+1); };

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(tabStrip, 0, wxEXPAND);
    column->Add(gridPanel, 1, wxEXPAND);
    row->Add(column, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND);
    outer->Add(statusPanel, 0, wxEXPAND);
    SetSizer(outer);

    applyDarkTitleBar(this);
    applyThemeColours();
    SetStatusText("Starting...", 1);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        layoutColumns = guiState.layout_columns;
        videoStretch = guiState.video_stretch != 0;
        cellAspect = guiState.cell_aspect;
        showCaptions = guiState.show_captions != 0;
    }
    renderSetVideoStretch(videoStretch);
    buildCells();
    restoreTabs();
    bindEvents();
    restorePlacement();
    syncMenuChecks();
    resumeWatch = std::make_unique<PowerResumeWatch>([this] { onPowerResume(); });
}

MainFrame::~MainFrame() {
    if (mainFrame.load() == this) mainFrame.store(nullptr);
}

void MainFrame::buildMenus() {
    auto* file = new wxMenu;
    file->Append(ID_OPTIONS, "&Options...", "Startup and output folder settings");
    file->AppendSeparator();
    file->Append(ID_IMPORT_DEVICES, "&Import Devices...", "Import cameras from an XML file (into an 'Imported' folder)");
    file->Append(ID_EXPORT_DEVICES, "&Export Devices...", "Export all cameras to an XML file");
    file->AppendSeparator();
    file->Append(ID_EXIT, "E&xit\tAlt+F4");

    auto* view = new wxMenu;
    view->AppendCheckItem(ID_FOCUS_VIEW, "&Focus View\tF12", "Selected camera fills the window (double-click the video)");
    view->AppendCheckItem(ID_FULL_SCREEN, "Full &Screen\tF11", "Full-screen window, all chrome hidden");
    view->Append(ID_FOCUS_FULL_SCREEN, "Focus + Full Screen\tCtrl+F12", "Full screen showing only the selected camera");
    view->AppendSeparator();
    auto* grid = new wxMenu;
    const char* gridLabels[] = {"&Auto", "&1x1", "&2x2", "&3x3", "&4x4"};
    for (int i = 0; i < 5; ++i) grid->AppendRadioItem(ID_GRID_AUTO + i, gridLabels[i]);
    view->AppendSubMenu(grid, "&Grid Layout");
    view->AppendCheckItem(ID_EDIT_MODE, "Layout &Edit Mode\tCtrl+E",
                          "Merge, split, and clear cells in the active layout tab (persists per layout)");
    view->Append(ID_PREV_PAGE, "&Previous Page / Layout\tPgUp",
                 "All Cameras: previous cameras page; layout tab: previous layout");
    view->Append(ID_NEXT_PAGE, "&Next Page / Layout\tPgDn", "All Cameras: next cameras page; layout tab: next layout");
    view->AppendSeparator();
    view->AppendCheckItem(ID_SIDEBAR, "Camera &Sidebar\tF9", "Show the camera list sidebar");
    view->AppendCheckItem(ID_CAPTIONS, "Cell Ca&ptions\tCtrl+B", "Always-on per-cell caption bars (name + status)");

    auto* cameras = new wxMenu;
    cameras->Append(ID_CONNECT, "&Connect\tCtrl+R", "Connect the selected camera");
    cameras->Append(ID_DISCONNECT, "&Disconnect", "Disconnect the selected camera");
    cameras->AppendSeparator();
    cameras->Append(ID_ADD_CAMERA, "&Add Camera...", "Add a camera to the list");
    cameras->Append(ID_CAMERA_SETTINGS, "Camera &Settings...\tCtrl+,", "Edit the selected camera");
    cameras->Append(ID_RENAME, "&Rename...\tF2", "Rename the selected camera (or the layout/folder selected in the sidebar)");
    cameras->Append(ID_DELETE_CAMERA, "&Delete Camera...\tDel", "Delete the selected camera (after confirmation)");

    streamMenu = new wxMenu;
    auto* help = new wxMenu;
    help->Append(ID_ABOUT, "&About...");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(cameras, "&Cameras");
    bar->Append(streamMenu, "&Stream");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    // Commands whose dialogs, panels and editors are not part of this build.
    for (int id : {ID_OPTIONS, ID_IMPORT_DEVICES, ID_EXPORT_DEVICES, ID_ADD_CAMERA, ID_CAMERA_SETTINGS, ID_RENAME,
                   ID_DELETE_CAMERA, ID_EDIT_MODE, ID_SIDEBAR})
        bar->Enable(id, false);
}

void MainFrame::bindEvents() {
    Bind(wxEVT_MENU, &MainFrame::onConnect, this, ID_CONNECT);
    Bind(wxEVT_MENU, &MainFrame::onDisconnect, this, ID_DISCONNECT);
    Bind(wxEVT_MENU, &MainFrame::onExit, this, ID_EXIT);
    Bind(wxEVT_MENU, &MainFrame::onFullScreen, this, ID_FULL_SCREEN);
    Bind(wxEVT_MENU, &MainFrame::onFocusView, this, ID_FOCUS_VIEW);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { toggleFocusFullScreen(); }, ID_FOCUS_FULL_SCREEN);
    Bind(wxEVT_MENU, &MainFrame::onEscape, this, ID_ESCAPE);
    Bind(wxEVT_MENU, &MainFrame::onToggleSidebar, this, ID_SIDEBAR);
    Bind(wxEVT_MENU, &MainFrame::onToggleCaptions, this, ID_CAPTIONS);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { cycleTab(-1); }, ID_PREV_PAGE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { cycleTab(+1); }, ID_NEXT_PAGE);
    Bind(wxEVT_MENU, &MainFrame::onGridMenu, this, ID_GRID_AUTO, ID_GRID_4X4);
    Bind(wxEVT_MENU, &MainFrame::onStreamMenu, this, ID_STREAM_FIRST, ID_STREAM_LAST);
    Bind(wxEVT_MENU, &MainFrame::onAbout, this, ID_ABOUT);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);
    Bind(wxEVT_TIMER, &MainFrame::onRetryTimer, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &MainFrame::onThemeChange, this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        onMoveOrSize();
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        onMoveOrSize();
        e.Skip();
    });
    // Escape has no menu item: it is taken before any child sees it. The other
    // keys travel with their menu labels (GTK keeps them working in full screen).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && !e.HasAnyModifiers()) {
            wxCommandEvent command(wxEVT_MENU, ID_ESCAPE);
            onEscape(command);
            return;
        }
        e.Skip();
    });
}

void MainFrame::onMoveOrSize() {
    if (IsMaximized() || IsFullScreen() || IsIconized() || !IsShown()) return;
    normalRect = wxRect(GetPosition(), GetSize());
}

void MainFrame::restorePlacement() {
    std::lock_guard<std::mutex> lock(stateMutex);
    const ScreenRect saved{guiState.window_x, guiState.window_y, guiState.window_w, guiState.window_h};
    if (placementLargeEnough(saved)) {
        std::vector<ScreenRect> displays;
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
            const wxRect r = wxDisplay(i).GetGeometry();
            displays.push_back({r.x, r.y, r.width, r.height});
        }
        if (placementOnScreen(saved, displays)) {
            SetSize(saved.x, saved.y, saved.w, saved.h);
            guiLog("[gui] startup: restored placement %d,%d %dx%d\n", saved.x, saved.y, saved.w, saved.h);
        } else {
            guiLog("[gui] startup: saved placement off-screen, using default\n");
        }
    }
    normalRect = wxRect(GetPosition(), GetSize());
    windowMaximized = guiState.window_maximized != 0;
    startFullscreen = guiState.start_fullscreen != 0;
}

void MainFrame::applyThemeColours() {
    SetBackgroundColour(Theme::background);
    statusPanel->applyTheme();
    tabStrip->Refresh();
    Refresh();
}

void MainFrame::SetStatusText(const wxString& text, int number) {
    if (!statusPanel) return;
    statusPanel->setText(number == 0 ? 0 : 1, text);
}

void MainFrame::syncMenuChecks() {
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return;
    auto check = [bar](int id, bool on) {
        if (wxMenuItem* item = bar->FindItem(id)) item->Check(on);
    };
    check(ID_FOCUS_VIEW, focusView);
    check(ID_FULL_SCREEN, IsFullScreen());
    check(ID_SIDEBAR, sidebarShown);
    check(ID_CAPTIONS, showCaptions);
    check(ID_EDIT_MODE, editMode);
    if (layoutColumns >= 0 && layoutColumns <= 4) check(ID_GRID_AUTO + layoutColumns, true);
}

void MainFrame::onConnect(wxCommandEvent&) {
    if (selectedCamera < 0) return;
    cancelConnectRetry(selectedCamera);
    if (selectedCamera < MAX_CAMERAS) wanted[static_cast<size_t>(selectedCamera)] = true;
    if (guiCallbacks.on_connect) guiCallbacks.on_connect(coreContext, selectedCamera);
}

void MainFrame::onDisconnect(wxCommandEvent&) {
    if (selectedCamera < 0) return;
    cancelConnectRetry(selectedCamera);
    if (selectedCamera < MAX_CAMERAS) wanted[static_cast<size_t>(selectedCamera)] = false;
    if (guiCallbacks.on_disconnect) guiCallbacks.on_disconnect(coreContext, selectedCamera);
}

void MainFrame::onExit(wxCommandEvent&) { Close(true); }

void MainFrame::onFullScreen(wxCommandEvent&) { toggleFullScreen(); }

void MainFrame::toggleFullScreen() {
    const bool on = !IsFullScreen();
    guiLog("[gui] full screen %s\n", on ? "ON" : "OFF");
    ShowFullScreen(on, wxFULLSCREEN_ALL);
    relayout();
    syncMenuChecks();
    updateStatusBar();
    ensureKeyboardFocus();
}

void MainFrame::ensureKeyboardFocus() {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && (focus == this || IsDescendant(focus)) && focus->IsShownOnScreen()) return;
    if (selectedCamera >= 0 && selectedCamera < cellCount() && cells[static_cast<size_t>(selectedCamera)]->IsShown())
        cells[static_cast<size_t>(selectedCamera)]->video()->SetFocus();
    else
        gridPanel->SetFocus();
}

void MainFrame::toggleFocusFullScreen() {
    if (focusView && IsFullScreen()) {
        ShowFullScreen(false, wxFULLSCREEN_ALL);
        focusView = false;
    } else {
        if (selectedCamera < 0) {
            for (int i = 0; i < cellCount(); ++i) {
                if (validCamera(i)) {
                    selectedCamera = i;
                    break;
                }
            }
        }
        focusView = true;
        if (!IsFullScreen()) ShowFullScreen(true, wxFULLSCREEN_ALL);
    }
    relayout();
    syncMenuChecks();
    updateStatusBar();
}

void MainFrame::enterStartupFullScreen() {
    if (!startFullscreen || IsFullScreen()) return;
    guiLog("[gui] startup: entering full screen (option)\n");
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    relayout();
    syncMenuChecks();
    updateStatusBar();
}

void MainFrame::onFocusView(wxCommandEvent&) {
    focusView = !focusView;
    if (!focusView && IsFullScreen()) ShowFullScreen(false, wxFULLSCREEN_ALL);
    if (focusView && !validCamera(selectedCamera)) {
        // Never focus a deleted camera: take the first one that is not deleted.
        for (int i = 0; i < cellCount(); ++i) {
            if (validCamera(i)) {
                selectCamera(i);
                break;
            }
        }
    }
    relayout();
    syncMenuChecks();
    updateStatusBar();
}

void MainFrame::onEscape(wxCommandEvent&) {
    if (IsFullScreen()) {
        ShowFullScreen(false, wxFULLSCREEN_ALL);
    } else if (focusView) {
        focusView = false;
    } else {
        return;
    }
    relayout();
    syncMenuChecks();
    updateStatusBar();
}

void MainFrame::onToggleSidebar(wxCommandEvent& e) {
    sidebarShown = e.IsChecked();
    relayout();
}

void MainFrame::onToggleCaptions(wxCommandEvent& e) {
    showCaptions = e.IsChecked();
    writeSetting(&StateSnapshot::show_captions, showCaptions ? 1 : 0);
    for (CameraCell* cell : cells) cell->setCaptionsShown(showCaptions);
    relayout();
    if (guiCallbacks.on_settings_changed) guiCallbacks.on_settings_changed(coreContext);
}

void MainFrame::onGridMenu(wxCommandEvent& e) {
    layoutColumns = e.GetId() - ID_GRID_AUTO;
    writeSetting(&StateSnapshot::layout_columns, layoutColumns);
    relayout();
    updateVisibleCameras();
    updateStatusBar();
    rebuildTabTitles();
    syncMenuChecks();
    if (guiCallbacks.on_settings_changed) guiCallbacks.on_settings_changed(coreContext);
}

void MainFrame::onStreamMenu(wxCommandEvent& e) {
    if (selectedCamera >= 0) applyProfileChoice(selectedCamera, e.GetId() - ID_STREAM_FIRST);
}

void MainFrame::writeSetting(int32_t StateSnapshot::*field, int32_t value) {
    std::lock_guard<std::mutex> lock(stateMutex);
    guiState.*field = value;
}

void MainFrame::onClose(wxCloseEvent& e) {
    if (closing.exchange(true)) {
        e.Skip();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // The tracked normal rectangle, not the maximised or full-screen one.
        guiState.window_x = normalRect.x;
        guiState.window_y = normalRect.y;
        guiState.window_w = normalRect.width;
        guiState.window_h = normalRect.height;
        guiState.window_maximized = IsMaximized() ? 1 : 0;
        const int screen = wxDisplay::GetFromWindow(this);
        guiState.window_screen = screen == wxNOT_FOUND ? -1 : screen;
        guiLog("[gui] close: placement %d,%d %dx%d max=%d screen=%d\n", guiState.window_x, guiState.window_y,
               guiState.window_w, guiState.window_h, guiState.window_maximized, guiState.window_screen);
    }
    if (guiCallbacks.on_settings_changed) guiCallbacks.on_settings_changed(coreContext);
    if (guiCallbacks.on_quit) guiCallbacks.on_quit(coreContext);
    for (CameraCell* cell : cells) returnHeldFrame(cell);
    mainFrame.store(nullptr);
    for (auto& [camera, timer] : retryTimers) timer->Stop();
    Destroy();
}

void MainFrame::onAbout(wxCommandEvent&) {
    wxDialog dlg(this, wxID_ANY, "About Halvorine Vivuvoz");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxBitmap splash = loadPngResource();
    if (splash.IsOk()) sizer->Add(new wxStaticBitmap(&dlg, wxID_ANY, splash), 0, wxALIGN_CENTER);
    auto* text = new wxStaticText(&dlg, wxID_ANY,
                                  "A multi-camera ONVIF/RTSP grid viewer with VAAPI\nhardware-accelerated video decode.",
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    text->SetFont(dlg.GetFont().Bold());
    sizer->Add(text, 0, wxALIGN_CENTER | wxTOP, 14);
    sizer->Add(dlg.CreateStdDialogButtonSizer(wxOK), 0, wxALIGN_CENTER | wxALL, 12);
    dlg.SetSizerAndFit(sizer);
    dlg.SetIcons(appIcons());
    applyDarkTitleBar(&dlg);
    dlg.CentreOnParent();
    dlg.ShowModal();
}

void MainFrame::onPowerResume() {
    guiLog("[gui] power resume: restarting streams\n");
    if (guiCallbacks.on_device_reset) guiCallbacks.on_device_reset(coreContext);
}

void MainFrame::onThemeChange(wxSysColourChangedEvent& e) {
    e.Skip();
    const bool dark = systemPrefersDark();
    if (dark == Theme::dark) return;
    guiLog("[gui] theme: OS switched to %s\n", dark ? "dark" : "light");
    applyPalette(dark);
    applyDarkTitleBar(this);
    applyThemeColours();
}
