#include "gui/diag/crash_handler.h"

#include <algorithm>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "gui/diag/crash_line.h"
#include "gui/diag/log_file.h"
#include "gui/diag/standard_error_log.h"
#include "platform/fatal_signals.h"
#include "platform/file_handle.h"
#include "platform/standard_error.h"

namespace {
// Written once by installCrashHandler before the writer is registered; only
// read afterwards (in the handler).
ImageRange exeImage;

// The first object dl_iterate_phdr reports is the executable itself.
int findExecutable(struct dl_phdr_info* info, size_t, void* data) {
    auto* range = static_cast<ImageRange*>(data);
    uintptr_t end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD) end = std::max<uintptr_t>(end, ph.p_vaddr + ph.p_memsz);
    }
    range->base = info->dlpi_addr;
    range->end = end ? info->dlpi_addr + end : 0;
    return 1;
}
}  // namespace

void crashHandler(int signal, void* fault_address, void* const* frames, int frame_count) {
    int fd = logFileDescriptor();
    // The lines before the fault come first; standard error's only as far as it takes them at once.
    if (fd >= 0) writeQueuedLogLinesForCrash(fd);
    writeQueuedStandardErrorForCrash();
    if (fd < 0) return;
    char line[CRASH_LINE_BYTES];
    // frames[0] is the dispatcher's own frame.
    int skip = frame_count > 0 ? 1 : 0;
    long thread = static_cast<long>(::syscall(SYS_gettid));
    size_t len = formatCrashLine(line, signal, reinterpret_cast<uintptr_t>(fault_address), thread, exeImage,
                                 frames + skip, frame_count - skip);
    writeRawAll(fd, line, len);
}

const void* exeImageEnd() { return reinterpret_cast<const void*>(exeImage.end); }

void installCrashHandler() {
    static bool done = false;
    if (done) return;
    done = true;
    dl_iterate_phdr(findExecutable, &exeImage);
    openLogFile();
    prepareStandardErrorNoWait();
    installFatalSignalDispatcher();
    setGuiCrashWriter(crashHandler);
}
