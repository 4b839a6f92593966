#pragma once
// Control bytes in text from outside (cameras, logs, configuration): bytes
// below 0x20 and DEL. Replacing them keeps such text from forging log lines,
// menu accelerators or captions.
#include <cstddef>
#include <string>
#include <string_view>

inline bool isControlByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Replaces every control byte (NUL included) of text[0, n) by replacement, in place.
void replaceControlBytes(char* text, std::size_t n, char replacement);

// A copy of text with every control byte (NUL included) replaced by replacement.
std::string withoutControlBytes(std::string_view text, char replacement);
