#include "gui/diag/log_text.h"

#include "core/fixed_text.h"

namespace {
bool isControlByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}
}  // namespace

std::string logFileLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::string out;
    out.reserve(line.size() + 1);
    for (char c : line) out.push_back(isControlByte(c) ? '?' : c);
    out.push_back('\n');
    return out;
}

std::size_t shapeGuiLogText(char* buf, std::size_t len, std::size_t limit) {
    std::size_t n = utf8CutLength(std::string_view(buf, len), limit);
    for (std::size_t i = 0; i < n; ++i) {
        bool finalLineFeed = i + 1 == n && buf[i] == '\n';
        if (!finalLineFeed && isControlByte(buf[i])) buf[i] = '?';
    }
    buf[n] = '\0';
    return n;
}
