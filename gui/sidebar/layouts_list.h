#pragma once
// The Layouts section of the sidebar: All Cameras and every named layout.
// Double-click or Enter opens the entry as a tab; the context menu offers New
// Layout, Rename and Delete. Every action leaves through the Sidebar's callbacks.
#include <string>
#include <utility>
#include <vector>

class Sidebar;

// Binds the list's mouse, key and context-menu events.
void bindLayoutsList(Sidebar& sidebar);
// Refills the list: "All Cameras" (key "all"), then each (id, name) in order.
void fillLayoutsList(Sidebar& sidebar, const std::vector<std::pair<std::string, std::string>>& layouts);
// The key of the selected entry ("" when nothing is selected).
std::string selectedLayoutKey(const Sidebar& sidebar);
// The context menu for entry index (-1: no entry).
void showLayoutContextMenu(Sidebar& sidebar, int index);
