#include "gui/ui_text.h"

namespace {
bool isControl(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
}
}  // namespace

std::string escapeMenuLabel(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char ch : text) {
        if (ch == '&')
            out += "&&";
        else
            out += isControl(ch) ? ' ' : ch;
    }
    return out;
}

std::string plainCaptionText(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (isControl(ch)) ch = ' ';
    return out;
}

std::string cutUtf8(const std::string& text, size_t n) {
    if (text.size() <= n) return text;
    size_t len = n;
    while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) --len;
    return text.substr(0, len);
}
