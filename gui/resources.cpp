/*
 * Decodes PNG data embedded in the executable into wx images: the splash picture becomes one
 * bitmap, and the application icon becomes a bundle of every size that decodes. A decode that
 * fails yields an invalid wxImage, which each caller checks with IsOk before using it.
 */
#include "gui/resources.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "gui/embedded_resources.h"
#include "gui/diag/gui_log.h"

namespace {
wxImage decodePng(const unsigned char* data, size_t size) {
    wxMemoryInputStream in(data, size);
    wxImage image;
    // A failed load returns a fresh invalid image rather than the partly filled one.
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) return wxImage();
    return image;
}
}  // namespace

wxBitmap loadPngResource() {
    // A zero size is taken as the resource being absent, so no decode is tried and the caller gets
    // an invalid bitmap.
    if (hv_resource_splash_png_size == 0) {
        guiLogSinkOnly("[gui] loadPngResource: resource not found");
        return wxBitmap();
    }
    const wxImage image = decodePng(hv_resource_splash_png, hv_resource_splash_png_size);
    if (!image.IsOk()) {
        guiLogSinkOnly("[gui] loadPngResource: PNG decode failed");
        return wxBitmap();
    }
    return wxBitmap(image);
}

wxIconBundle appIcons() {
    wxIconBundle bundle;
    const struct {
        const unsigned char* data;
        size_t size;
    } icons[] = {
        {hv_resource_app_icon_16_png, hv_resource_app_icon_16_png_size},
        {hv_resource_app_icon_24_png, hv_resource_app_icon_24_png_size},
        {hv_resource_app_icon_32_png, hv_resource_app_icon_32_png_size},
        {hv_resource_app_icon_48_png, hv_resource_app_icon_48_png_size},
        {hv_resource_app_icon_64_png, hv_resource_app_icon_64_png_size},
        {hv_resource_app_icon_256_png, hv_resource_app_icon_256_png_size},
    };
    for (const auto& icon : icons) {
        const wxImage image = decodePng(icon.data, icon.size);
        // A size that does not decode is skipped, so the bundle can hold fewer than the six listed
        // sizes, or none.
        if (!image.IsOk()) continue;
        wxIcon i;
        i.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(i);
    }
    return bundle;
}
