/*
 * Defines the storage for the shared Theme colours and fills them. applyPalette sets dark and all
 * eleven colours in either branch, so a switch leaves nothing from the other scheme behind. Until
 * applyPalette runs, the colours are default-constructed wxColour values. Controls read Theme
 * while painting, so a refresh after applyPalette is enough to show the new scheme.
 */
#include "gui/theme.h"

#include <wx/settings.h>

bool Theme::dark = false;
wxColour Theme::background;
wxColour Theme::surface;
wxColour Theme::buttonFace;
wxColour Theme::buttonHover;
wxColour Theme::buttonPressed;
wxColour Theme::border;
wxColour Theme::text;
wxColour Theme::textDim;
wxColour Theme::textDisabled;
wxColour Theme::accent;
wxColour Theme::warning;

void applyPalette(bool dark) {
    Theme::dark = dark;
    if (dark) {
        Theme::background = wxColour(30, 30, 30);
        Theme::surface = wxColour(37, 37, 38);
        Theme::buttonFace = wxColour(43, 43, 44);
        Theme::buttonHover = wxColour(51, 51, 51);
        Theme::buttonPressed = wxColour(60, 60, 60);
        Theme::border = wxColour(60, 60, 60);
        Theme::text = wxColour(204, 204, 204);
        Theme::textDim = wxColour(136, 136, 136);
        Theme::textDisabled = wxColour(85, 85, 85);
        Theme::accent = wxColour(14, 99, 156);
        Theme::warning = wxColour(215, 160, 40);
    } else {
        Theme::background = wxColour(240, 240, 240);
        Theme::surface = wxColour(255, 255, 255);
        Theme::buttonFace = wxColour(225, 225, 225);
        Theme::buttonHover = wxColour(208, 208, 208);
        Theme::buttonPressed = wxColour(192, 192, 192);
        Theme::border = wxColour(173, 173, 173);
        Theme::text = wxColour(26, 26, 26);
        Theme::textDim = wxColour(102, 102, 102);
        Theme::textDisabled = wxColour(160, 160, 160);
        Theme::accent = wxColour(0, 120, 212);
        Theme::warning = wxColour(176, 112, 16);
    }
}

// Asks wx for the system appearance and reports whether it is dark.
bool systemPrefersDark() { return wxSystemSettings::GetAppearance().IsDark(); }

void applyDarkTitleBar(wxTopLevelWindow*) {}
