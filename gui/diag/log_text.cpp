#include "gui/diag/log_text.h"

namespace {
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes a sequence starting with lead byte c claims (1 for a byte that cannot
// start one, so stray bytes are kept one by one).
std::size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF7) return 4;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xC0 && c < 0xE0) return 2;
    return 1;
}

// The longest prefix of text (len bytes) of at most limit bytes that does not
// end inside a UTF-8 character. Needs the byte at limit when len > limit.
std::size_t utf8Cut(const char* text, std::size_t len, std::size_t limit) {
    if (len <= limit) return len;
    std::size_t start = limit;
    std::size_t back = 0;
    while (start > 0 && back < 3 && isContinuationByte(text[start])) {
        --start;
        ++back;
    }
    if (back == 0) return limit;
    std::size_t claimed = sequenceLength(static_cast<unsigned char>(text[start]));
    return claimed > 1 && start + claimed > limit ? start : limit;
}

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
    std::size_t n = utf8Cut(buf, len, limit);
    for (std::size_t i = 0; i < n; ++i) {
        bool finalLineFeed = i + 1 == n && buf[i] == '\n';
        if (!finalLineFeed && isControlByte(buf[i])) buf[i] = '?';
    }
    buf[n] = '\0';
    return n;
}
