#pragma once
// Camera-supplied text shown in menus and captions. wx reads '&' as a mnemonic
// marker and a TAB in a menu label as the start of an accelerator; text from a
// camera must show as it is and never define a shortcut.

#include <string>

// For a menu item label: '&' doubled, TAB and other control bytes become spaces.
std::string escapeMenuLabel(const std::string& text);

// For a static text or caption: control bytes become spaces ('&' is kept; set
// the label with SetLabelText, which does not interpret mnemonics).
std::string plainCaptionText(const std::string& text);
