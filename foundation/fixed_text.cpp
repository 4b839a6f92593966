#include "foundation/fixed_text.h"

#include <cstring>

namespace {
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The number of bytes a sequence starting with lead byte c claims (1 for a
// byte that cannot start a sequence, so stray bytes are kept one by one).
std::size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF7) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}
}  // namespace

std::size_t utf8CutLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Walk back over continuation bytes to the start of the character at the cut.
    std::size_t start = limit;
    std::size_t back = 0;
    while (start > 0 && back < 3 && isContinuationByte(static_cast<unsigned char>(text[start]))) {
        --start;
        ++back;
    }
    if (back == 0) return limit;  // the cut falls between characters
    unsigned char lead = static_cast<unsigned char>(text[start]);
    std::size_t claimed = sequenceLength(lead);
    // The character starting at `start` would need bytes beyond the limit: drop it whole.
    if (claimed > 1 && start + claimed > limit) return start;
    return limit;
}

std::size_t copyToFixed(char* dst, std::size_t cap, std::string_view text) {
    if (cap == 0) return 0;
    std::size_t n = utf8CutLength(text, cap - 1);
    // An empty view may have no storage at all (data() null), which memcpy must not be given.
    if (n > 0) std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, cap - n);
    return n;
}
