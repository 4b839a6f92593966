/*
 * Builds the devices file from a state snapshot. The snapshot becomes a configuration document
 * with an empty second argument, and its cameras are written under the configuration file's root
 * element with the configuration writer's own camera attributes.
 */
#include "core/config/devices_export.h"

#include "platform/file_io.h"
#include "core/config/config_records.h"
#include "core/config/config_writer.h"

DevicesText devicesFileText(const StateSnapshot& state) {
    DevicesText out;
    out.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out.text += "<HalvorineVivuvoz version=\"1.0\">\n";
    ConfigDocument doc = documentFromRecords(state, {});  // live cameras only, index order
    for (ConfigCamera& cam : doc.cameras) {
        cam.folder.clear();  // folder ids mean nothing on another machine
        out.text += "  <Camera";
        appendCameraAttributes(out.text, cam);
        out.text += " />\n";
        // count is the number of Camera elements written, which the caller passes to
        // exportedStatusText.
        ++out.count;
    }
    out.text += "</HalvorineVivuvoz>\n";
    return out;
}

Status writeDevicesFile(const std::string& path, const std::string& text) { return writeFileReplacing(path, text); }

std::string exportedStatusText(int count) {
    // A count of 1 gives "Exported 1 device"; 0 and 2 give the plural form.
    return "Exported " + std::to_string(count) + (count == 1 ? " device" : " devices");
}
