#pragma once
// Tab keys of the main window: "all", "cam:" + camera id, or a layout id.
// Restoring the saved tab list and writing it back are pure functions here.

#include <functional>
#include <string>
#include <vector>

inline const std::string ALL_TAB_KEY = "all";
inline const std::string CAMERA_TAB_PREFIX = "cam:";

bool isCameraTabKey(const std::string& key);

// A layout key as it may appear in open_tabs: not empty, shorter than the
// active_tab buffer (40 bytes), no ',' and no control bytes.
bool isValidLayoutKey(const std::string& key);

struct TabRestore {
    std::vector<std::string> keys;
    int active = -1;
};

// Tabs at start-up from startup_layout, open_tabs and active_tab; layoutExists
// tells whether a layout id names a layout.
TabRestore restoreTabs(const std::string& startupLayout, const std::string& openTabs, const std::string& activeTab,
                       const std::function<bool(const std::string&)>& layoutExists);

struct TabSave {
    std::string openTabs;   // keys joined with ',' ("none" when empty), camera tabs left out
    std::string activeTab;  // empty for no tab or a camera tab
};

TabSave saveTabs(const std::vector<std::string>& keys, int active);

