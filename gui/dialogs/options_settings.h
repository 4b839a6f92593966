#pragma once
// What the Options dialog stores besides the state record: the autostart
// entry, and the log exporter started from the settings.
#include <string>

// Writes (on) or removes (off) the autostart entry for the running program
// and logs the outcome. A failure is logged and changes nothing else.
void applyStartAtSignIn(bool on);

// Stops the exporter (never waiting more than about a second) and starts it
// again when the settings enable it, queueing "[gui] telemetry connected".
void restartTelemetryFromSettings();
