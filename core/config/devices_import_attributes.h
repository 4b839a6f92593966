#pragma once
// The value rules of one Camera element of an imported devices file. Such
// files come from other tools and from hand editing, so they are read more
// loosely than the configuration file: numbers as far as their digits go,
// ports clamped into 0..65535, and an attribute the file leaves out takes its
// default on an update as well as on an add. That default matters most for
// the credentials: a file that names an existing camera without a user name
// and password leaves the camera with none, so stored credentials never follow
// a camera to a host the file chose.

#include <cstdint>
#include <string>
#include <string_view>

#include "boundary/state_records.h"

// Fills camera from one start tag's attribute text (still escaped). isNew is
// false for an update: the PTZ protocol then stays when the file gives none.
// The area-zoom values and the web port change only when the file names them;
// id, folder and deleted are never changed here.
void readCameraAttributes(CameraRecord& camera, std::string_view attributes, bool isNew);

// The decoded value of an attribute, or an empty text when it is absent.
std::string readXmlAttribute(std::string_view attributes, std::string_view name);

// A number read as C's atoi reads it: leading white space, an optional sign,
// then digits up to the first other byte; 0 without digits. Values beyond the
// int32 range are held at its ends.
int32_t importInteger(std::string_view text);
// A float read as strtof reads it (the longest number at the start, 0 without
// one), in the C notation whatever the user's locale.
float importFloat(std::string_view text);
