/*
 * Replaces control bytes one for one, so length and offsets stay the same; withoutControlBytes
 * runs the in-place pass on a copy.
 */
#include "foundation/control_bytes.h"

void replaceControlBytes(char* text, std::size_t n, char replacement) {
    for (std::size_t i = 0; i < n; ++i)
        if (isControlByte(text[i])) text[i] = replacement;
}

std::string withoutControlBytes(std::string_view text, char replacement) {
    std::string out(text);
    replaceControlBytes(out.data(), out.size(), replacement);
    return out;
}
