/*
 * Folds only ASCII letters and compares byte by byte. containsIgnoreCase tries every start
 * position with equalsIgnoreCase, so its cost grows with the product of the lengths.
 */
#include "foundation/ascii_case.h"

std::string lowerAsciiCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool containsIgnoreCase(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        if (equalsIgnoreCase(hay.substr(i, needle.size()), needle)) return true;
    }
    return false;
}
