/*
 * Decodes one multi-byte UTF-8 sequence at a position, refusing any that is cut short, overlong, a
 * surrogate or above U+10FFFF.
 */
#include "foundation/utf8_sequence.h"

std::size_t utf8MultiByteLength(std::string_view text, std::size_t i, uint32_t* codePoint) {
    if (i >= text.size()) return 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t n;
    uint32_t cp;
    // Leads C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) n = 2, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, cp = lead & 0x07;
    else return 0;
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    // Indexed by length: E0 80 80 decodes to 0, below 0x800, so it is refused as overlong.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    if (codePoint) *codePoint = cp;
    return n;
}
