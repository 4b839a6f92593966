#pragma once
// The splash picture and the application icon, embedded in the executable.
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

// The decoded splash PNG, or an invalid bitmap (one log line says why).
wxBitmap loadPngResource();
// The application icon in every embedded size.
wxIconBundle appIcons();
