#pragma once
// The GUI's crash writer: on a fatal signal it writes one "[crash] " line
// (signal, fault address, thread, return addresses; offsets inside the
// executable as "+hex") to the already open log file with write(2) only.
// The process then dies of its signal (the platform dispatcher re-raises it).

// Opens the log file, installs the fatal-signal dispatcher and registers
// crashHandler as the GUI's writer. Call once from gui_run.
void installCrashHandler();
// The writer itself (async-signal-safe).
void crashHandler(int signal, void* fault_address, void* const* frames, int frame_count);
// First address after the executable's image in memory (0 when unknown).
const void* exeImageEnd();
