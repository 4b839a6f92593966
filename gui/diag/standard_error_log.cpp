#include "gui/diag/standard_error_log.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "gui/diag/log_file.h"
#include "gui/diag/log_queue.h"
#include "platform/file_handle.h"
#include "platform/standard_error.h"

namespace {
// A few hundred lines: enough for a burst while a terminal scrolls.
constexpr std::size_t STDERR_QUEUE_BYTES = 256 * 1024;
// A process that ends without the window's exit still gets its last lines out, within this bound.
constexpr auto STDERR_EXIT_WAIT = std::chrono::seconds(1);

// On the queue's thread: may wait as long as standard error does.
bool writeLine(const std::string& line) { return writeStandardError(line.data(), line.size()); }

bool writeLineNoWait(const std::string& line) { return writeStandardErrorNoWait(line.data(), line.size()); }

bool writeNoWaitForCrash(int, const char* text, std::size_t len) { return writeStandardErrorNoWait(text, len); }

// The counts of lines standard error lost are told in the log file too.
void tellInLogFile(const std::string& notice) { writeLogLine(notice.c_str()); }

// The queue once made, for the crash handler (which must not make it).
std::atomic<LogQueue*> made{nullptr};

// Lives for the whole process: its thread may be held in a write when the process ends.
LogQueue& queue() {
    static LogQueue* q = [] {
        auto* fresh = new LogQueue(STDERR_QUEUE_BYTES,
                                   LogQueue::Target{writeLine, writeLineNoWait, tellInLogFile, "standard error", "hv-stderr"});
        made.store(fresh, std::memory_order_release);
        std::atexit([] { queue().finish(STDERR_EXIT_WAIT); });
        return fresh;
    }();
    return *q;
}
}  // namespace

void copyToStandardError(const char* text, std::size_t len) {
    std::string line(text, len);
    if (line.empty() || line.back() != '\n') line += '\n';
    queue().push(std::move(line));
}

bool settleStandardError(std::chrono::milliseconds allowed) { return queue().settle(allowed); }

void finishStandardError(std::chrono::milliseconds allowed) { queue().finish(allowed); }

void writeQueuedStandardErrorForCrash() {
    if (LogQueue* q = made.load(std::memory_order_acquire)) q->writeQueuedForCrash(STDERR_FILENO, writeNoWaitForCrash);
}

uint64_t standardErrorDroppedCount() { return queue().droppedCount(); }
