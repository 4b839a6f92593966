#pragma once
// The program's one log sink and its file "halvorine-vivuvoz.log" in the
// configuration folder (see config_folder.h). Lines are appended one write(2) each;
// control bytes are replaced by '?' so no text can forge a line; a file grown
// past 4 MiB is moved to ".old" before the next line. The descriptor stays open
// so the crash handler can write to it without locks or allocation.

#include <string>

// Appends one line (a line feed is added when missing). Any thread.
void writeLogLine(const char* line);
// Resolves the path and opens the file now (the crash handler wants it open
// before anything goes wrong). False when the folder or file is not writable.
bool openLogFile();
// The open descriptor, or -1. Async-signal-safe.
int logFileDescriptor();
// The log file's path; empty until the first line or openLogFile.
std::string logFilePath();

// Sees every line before it is written (outside the file lock): the telemetry
// exporter's queue. The line is scrubbed and ends with a line feed.
using LogLineObserver = void (*)(const char* line);
void setLogLineObserver(LogLineObserver observer);
