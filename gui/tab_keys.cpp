/*
 * Reads the saved tab settings into a list of tab keys and writes them back. restoreTabs gives a
 * valid, existing startup layout precedence and opens it alone. Otherwise it parses the
 * comma-separated open_tabs list, keeping "all" and existing layout keys once each in their saved
 * order. saveTabs produces the same comma-joined form; camera tabs are never saved or restored.
 */
#include "gui/tab_keys.h"

#include <algorithm>
#include <cstring>

#include "foundation/control_bytes.h"

bool isCameraTabKey(const std::string& key) { return key.rfind(CAMERA_TAB_PREFIX, 0) == 0; }

bool isValidLayoutKey(const std::string& key) {
    // The size must stay below 40 bytes, so a 39-byte key is accepted and a 40-byte key is
    // rejected.
    if (key.empty() || key.size() >= 40) return false;
    return std::none_of(key.begin(), key.end(), [](char ch) {
        return ch == ',' || isControlByte(ch);
    });
}

TabRestore restoreTabs(const std::string& startupLayout, const std::string& openTabs, const std::string& activeTab,
                       const std::function<bool(const std::string&)>& layoutExists) {
    TabRestore r;
    if (!startupLayout.empty() && isValidLayoutKey(startupLayout) && layoutExists(startupLayout)) {
        r.keys.push_back(startupLayout);
        r.active = 0;
        return r;
    }
    // "none" records that no tabs were open, so the result has no keys and active stays -1; an
    // empty open_tabs falls through and ends with the All tab.
    if (openTabs == "none") return r;
    auto isOpen = [&r](const std::string& k) { return std::find(r.keys.begin(), r.keys.end(), k) != r.keys.end(); };
    size_t start = 0;
    // Because the loop runs while start is at most the size, a trailing comma produces one last
    // empty piece; "all,,L1," yields the pieces "all", "", "L1" and "", and the empty ones are
    // skipped.
    while (!openTabs.empty() && start <= openTabs.size()) {
        size_t end = openTabs.find(',', start);
        if (end == std::string::npos) end = openTabs.size();
        const std::string piece = openTabs.substr(start, end - start);
        start = end + 1;
        // Camera tabs and keys already taken are dropped, so duplicate entries collapse into the
        // first one.
        if (piece.empty() || isCameraTabKey(piece) || isOpen(piece)) continue;
        if (piece == ALL_TAB_KEY || (isValidLayoutKey(piece) && layoutExists(piece))) r.keys.push_back(piece);
    }
    // When no saved piece survives, the All tab is opened.
    if (r.keys.empty()) r.keys.push_back(ALL_TAB_KEY);
    r.active = 0;
    // An active_tab that is not among the restored keys leaves the first tab active.
    if (!activeTab.empty()) {
        auto it = std::find(r.keys.begin(), r.keys.end(), activeTab);
        if (it != r.keys.end()) r.active = static_cast<int>(it - r.keys.begin());
    }
    return r;
}

TabSave saveTabs(const std::vector<std::string>& keys, int active) {
    TabSave s;
    for (const std::string& k : keys) {
        if (isCameraTabKey(k)) continue;
        if (k != ALL_TAB_KEY && !isValidLayoutKey(k)) continue;
        if (!s.openTabs.empty()) s.openTabs += ',';
        s.openTabs += k;
    }
    // "none" stands in for an empty list so restoreTabs can tell it apart from a missing setting.
    if (s.openTabs.empty()) s.openTabs = "none";
    // An out-of-range index or a camera tab as the active tab leaves activeTab empty.
    if (active >= 0 && active < static_cast<int>(keys.size()) && !isCameraTabKey(keys[static_cast<size_t>(active)]))
        s.activeTab = keys[static_cast<size_t>(active)];
    return s;
}

