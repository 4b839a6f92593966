#pragma once
// The File menu's Options, Import Devices and Export Devices commands. Each
// reports in the status bar's right-hand field, and the device commands also
// in a toast: other cameras' reconnect notices soon overwrite that field.
// GUI thread only.
#include <functional>
#include <string>

class Keeping;
class wxFrame;

class FileCommands {
public:
    // window: the dialogs' parent, whose status bar shows the results.
    // camerasChanged: an import added or changed cameras.
    FileCommands(wxFrame& window, Keeping& keeping, std::function<void()> camerasChanged);

    void showOptions();
    void exportDevices();
    void importDevices();

private:
    // The result of a device import or export: the status bar and a toast.
    void reportDevicesResult(const std::string& status, const std::string& path);

    wxFrame& window;
    Keeping& keeping;
    std::function<void()> camerasChanged;
};
