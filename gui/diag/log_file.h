#pragma once
// The program's one log sink and its file "halvorine-vivuvoz.log" in the
// configuration folder (see config_folder.h). Lines are handed to the log's own
// thread (log_queue.h), which appends each with one write(2), so no caller waits
// for the disk; control bytes are replaced by '?' so no text can forge a line;
// a file grown past 4 MiB is moved to ".old" before the next line. The
// descriptor stays open so the crash handler can write to it without locks or
// allocation.

#include <chrono>
#include <string>

// Queues one line (a line feed is added when missing) and returns. Any thread.
void writeLogLine(const char* line);
// Waits up to allowed until the lines queued so far are in the file (tests).
bool settleLogLines(std::chrono::milliseconds allowed);
// At exit, with the window gone: waits up to allowed for the lines queued and
// says on standard error what was not written; later lines each wait a short
// bounded time for their own write.
void finishLogLines(std::chrono::milliseconds allowed);
// From the crash handler: the lines still queued, written to fd directly.
void writeQueuedLogLinesForCrash(int fd);
// Resolves the path and opens the file now, at start-up before the window
// opens (the crash handler wants it open before anything goes wrong). False
// when the folder or file is not writable.
bool openLogFile();
// The open descriptor, or -1. Async-signal-safe.
int logFileDescriptor();
// The log file's path; empty until the first line is written or openLogFile.
std::string logFilePath();

// Sees every line before it is queued (outside the file lock): the telemetry
// exporter's queue. The line is scrubbed and ends with a line feed.
using LogLineObserver = void (*)(const char* line);
void setLogLineObserver(LogLineObserver observer);
