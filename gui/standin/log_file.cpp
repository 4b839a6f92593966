/*
 * Appends one line to a log file in the data folder, taking a mutex so that calls from several
 * threads don't interleave. The path is resolved on first use, and the file is opened and closed
 * for each line.
 */
#include "gui/standin/log_file.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/paths.h"

void writeLogLine(const char* line) {
    static std::mutex mu;
    static std::string path;
    std::lock_guard<std::mutex> lock(mu);
    if (path.empty()) {
        auto dir = dataFolder();
        // With no data folder nothing is written, and the path stays empty so the next call tries
        // again.
        if (!dir) return;
        path = *dir + "/halvorine-vivuvoz.log";
    }
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return;
    const size_t n = std::strlen(line);
    std::fwrite(line, 1, n, f);
    // A missing trailing newline is added; an empty line writes just a newline.
    if (n == 0 || line[n - 1] != '\n') std::fputc('\n', f);
    std::fclose(f);
}
