/*
 * Cleans camera text for display by turning control bytes into spaces; menu labels also double
 * '&', so "A&B\tC" becomes "A&&B C".
 */
#include "gui/ui_text.h"

#include "foundation/control_bytes.h"

std::string escapeMenuLabel(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char ch : text) {
        if (ch == '&')
            out += "&&";
        else
            out += isControlByte(ch) ? ' ' : ch;
    }
    return out;
}

std::string plainCaptionText(const std::string& text) { return withoutControlBytes(text, ' '); }
