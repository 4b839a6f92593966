#pragma once
// The per-camera queue of PtzCommands between the control entry points (GUI
// thread) and the camera's command worker, and the value rules of the commands.
#include <cstdint>
#include <string_view>

#include "core/runtime_records.h"

// Queues a command for the command worker, collapsing what it supersedes:
// a move, nudge or stop drops every queued move and nudge; a focus move or
// focus stop drops every queued focus move. A stop or focus stop is queued even
// while the worker takes no commands (a released key is never lost); anything
// else is then dropped.
void pushPtzCommand(ControlState& control, const PtzCommand& command);

// A velocity for a move or nudge: NaN is no motion (0), others limited to -1..1.
float clampPtzVelocity(float value);
// The duration of a move in seconds: 0 becomes 1, 1..10 stay, others become 10.
uint8_t ptzMoveDuration(int32_t timeout_s);
// Copies a preset token or name into the command (not NUL-terminated there).
// False for a null, empty or over-long (more than 64 bytes) string.
bool setPtzCommandName(PtzCommand& command, const char* text);
