#include "gui/diag/log_file.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/diag/config_folder.h"
#include "gui/diag/log_file_writer.h"
#include "gui/diag/log_queue.h"
#include "gui/diag/log_text.h"
#include "gui/diag/standard_error_log.h"
#include "platform/file_handle.h"
#include "platform/mutex.h"

namespace {
constexpr const char* LOG_FILE_NAME = "halvorine-vivuvoz.log";
// Lines waiting for the log's thread: about a thousand long lines, many more short ones.
constexpr std::size_t LOG_QUEUE_BYTES = 1024 * 1024;

// The sink lives for the whole process (never destroyed: threads still logging
// at exit must not meet a destroyed lock, and the log's thread may be stuck in
// a write when the process ends).
struct LogSink {
    Mutex logMutex;  // taken by the log's thread for each line, and at start-up to open the file
    std::unique_ptr<LogFileWriter> file GUARDED_BY(logMutex);  // made once the folder is known
    std::atomic<int> fd{-1};
    std::atomic<LogLineObserver> observer{nullptr};
    LogQueue queue;

    LogSink();
};

LogSink& sink() {
    static LogSink* s = new LogSink;
    return *s;
}

LogFileWriter* resolvedFile(LogSink& s) REQUIRES(s.logMutex) {
    if (s.file) return s.file.get();
    Result<std::string> folder = configurationFolder();
    if (!folder) return nullptr;  // tried again with the next line
    s.file = std::make_unique<LogFileWriter>(*folder + "/" + LOG_FILE_NAME);
    return s.file.get();
}

void publishFd(LogSink& s) REQUIRES(s.logMutex) {
    if (s.file && s.file->fd() >= 0) s.fd.store(s.file->fd(), std::memory_order_release);
}

// On the log's thread.
bool appendLine(const std::string& text) {
    LogSink& s = sink();
    MutexLock guard(s.logMutex);
    LogFileWriter* file = resolvedFile(s);
    if (!file) return false;
    const bool written = file->append(text);
    publishFd(s);
    return written;
}

// A process that ends without the window's exit (a start that stops early)
// still gets its last lines written, within the same bound.
constexpr auto LOG_EXIT_WAIT = std::chrono::seconds(2);

// The counts of lines the file lost are told on standard error too.
void tellOnStandardError(const std::string& notice) { copyToStandardError(notice.data(), notice.size()); }

LogSink::LogSink()
    : queue(LOG_QUEUE_BYTES, LogQueue::Target{appendLine, {}, tellOnStandardError, "the log file", "hv-log"}) {
    std::atexit([] { sink().queue.finish(LOG_EXIT_WAIT); });
}
}  // namespace

void writeLogLine(const char* line) {
    if (!line) return;
    LogSink& s = sink();
    std::string text = logFileLine(line);
    if (LogLineObserver observer = s.observer.load()) observer(text.c_str());
    s.queue.push(std::move(text));
}

bool settleLogLines(std::chrono::milliseconds allowed) { return sink().queue.settle(allowed); }

void finishLogLines(std::chrono::milliseconds allowed) { sink().queue.finish(allowed); }

void writeQueuedLogLinesForCrash(int fd) { sink().queue.writeQueuedForCrash(fd, writeRawAll); }

bool openLogFile() {
    LogSink& s = sink();
    MutexLock guard(s.logMutex);
    LogFileWriter* file = resolvedFile(s);
    if (!file || !file->ensureOpen()) return false;
    publishFd(s);
    return true;
}

int logFileDescriptor() { return sink().fd.load(std::memory_order_acquire); }

std::string logFilePath() {
    LogSink& s = sink();
    MutexLock guard(s.logMutex);
    return s.file ? s.file->path() : std::string();
}

void setLogLineObserver(LogLineObserver observer) { sink().observer.store(observer); }
