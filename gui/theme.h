#pragma once
// The light and dark colour schemes shared by every painted control. Controls
// read these colours when they paint, so a theme switch needs only a repaint.

#include <wx/colour.h>

struct Theme {
    static bool dark;
    static wxColour background;
    static wxColour surface;
    static wxColour buttonFace;
    static wxColour buttonHover;
    static wxColour buttonPressed;
    static wxColour border;
    static wxColour text;
    static wxColour textDim;
    static wxColour textDisabled;
    static wxColour accent;
    static wxColour warning;
};

void applyPalette(bool dark);

// The desktop's light/dark preference as GTK reports it.
bool systemPrefersDark();

class wxTopLevelWindow;
// GTK draws the title bar from its own theme; nothing to set per window.
void applyDarkTitleBar(wxTopLevelWindow* window);
