#include "gui/diag/log_text.h"

#include "foundation/control_bytes.h"
#include "foundation/fixed_text.h"

std::string logFileLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::string out = withoutControlBytes(line, '?');
    out.push_back('\n');
    return out;
}

std::size_t shapeGuiLogText(char* buf, std::size_t len, std::size_t limit) {
    // The cut reads the byte at limit when len > limit (buf holds limit + 1 bytes).
    std::size_t n = utf8CutLength(std::string_view(buf, len > limit ? limit + 1 : len), limit);
    const bool finalLineFeed = n > 0 && buf[n - 1] == '\n';
    replaceControlBytes(buf, finalLineFeed ? n - 1 : n, '?');
    buf[n] = '\0';
    return n;
}
