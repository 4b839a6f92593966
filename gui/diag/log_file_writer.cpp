#include "gui/diag/log_file_writer.h"

bool LogFileWriter::reopen() {
    FileHandle fresh;
    if (!fresh.open(path_, FileOpen::Append, 0600)) return false;
    // Keep the descriptor number: the crash handler may hold it.
    return file_.takeOver(fresh).ok();
}

bool LogFileWriter::ensureOpen() {
    if (file_.isOpen() && file_.isFileAt(path_)) return true;
    return reopen();
}

void LogFileWriter::rotateIfLarge() {
    Result<int64_t> size = fileSizeAt(path_);
    if (!size || *size <= LOG_ROTATE_BYTES) return;
    if (!renameFile(path_, path_ + ".old")) return;  // tried again next line
    reopen();
}

bool LogFileWriter::append(std::string_view bytes) {
    rotateIfLarge();
    if (!ensureOpen()) return false;
    return file_.writeAll(bytes.data(), bytes.size()).ok();
}
