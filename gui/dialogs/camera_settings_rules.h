#pragma once
// What the camera settings dialog accepts: its texts and choices in, the
// values to store or the message that keeps the dialog open out. No window
// in here, so the rules are tested as a table.
#include <cstdint>
#include <string>

// The dialog's fields as the user left them.
struct CameraForm {
    std::string name, host, onvifPort, rtspPort, webPort, username, password;
};

struct CameraFormValues {
    std::string name;  // the host when the name field was left empty
    std::string host, username, password;
    uint16_t onvifPort = 80;
    uint16_t rtspPort = 554;
    int32_t webPort = 0;  // 0: the ONVIF port is used
};

struct CameraFormCheck {
    std::string error;    // not empty: refused, the dialog stays open
    std::string warning;  // not empty: shown, then stored anyway
    CameraFormValues values;
    bool ok() const { return error.empty(); }
};

CameraFormCheck checkCameraForm(const CameraForm& form);

// True for a host that can stand in an address: not empty, and no white
// space, control byte, '/', '?', '#' or '@' (a bracketed IPv6 literal passes).
bool acceptableHost(const std::string& host);

// The stream preference to store from a choice (0 automatic, i + 1 profile i).
// A choice the user left as it opened keeps the stored value, so a preference
// for a profile whose name is not known yet survives an edit.
int32_t storedProfile(int32_t stored, int openedChoice, int choice);

// The choice that shows a stored preference among `known` profile names.
int profileChoice(int32_t stored, int known);
