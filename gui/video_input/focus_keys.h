#pragma once
// Keys whose meaning follows the keyboard focus: Tab walks a ring of
// controls, and Rename (F2) and Delete Camera (Del) act on what the focused
// control shows selected. Pure: the caller says where the focus is.
#include <functional>
#include <string>

// The index Tab (or Shift+Tab when backward) moves the focus to in a ring of
// size controls, from the focused one at current (-1: the focus is outside the
// ring, so the first or, backward, the last); -1 for an empty ring.
int focusRingNext(int size, int current, bool backward);

// Where the keyboard focus is, as far as Rename and Delete care.
enum class KeyFocus {
    layoutsList,  // the layouts list of the sidebar
    cameraTree,   // the camera tree
    entry,        // another text entry, choice or list box
    other,
};

// What the focused control shows selected.
struct KeyFocusSelection {
    KeyFocus focus = KeyFocus::other;
    std::string layoutKey;  // layouts list: the selected entry's key, "" for none
    bool treeItem = false;  // camera tree: an item is selected
    int treeCamera = -1;    // that item's camera, -1 for a folder
    int treeFolder = -1;    // that item's folder, -1 for a camera
};

struct RenameTarget {
    enum class Kind { none, layout, folder, camera };
    Kind kind = Kind::none;
    std::string layout;
    int index = -1;  // folder or camera
};

// What Rename renames; validCamera tells a camera that exists and is not deleted.
RenameTarget renameTarget(const KeyFocusSelection& f, int selectedCamera, const std::function<bool(int)>& validCamera);

// Whether Delete Camera may act on the selected camera with the focus here:
// never from a text entry, a choice or a list, nor from the tree unless a
// camera item is selected there.
bool deleteKeyActs(const KeyFocusSelection& f);
