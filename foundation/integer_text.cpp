/*
 * Parses integer text one character at a time under caller-chosen rules, checking separators and
 * overflow as it goes; the unsigned form wraps the signed one and refuses negatives.
 */
#include "foundation/integer_text.h"

namespace {
int digitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '_' is never allowed first or last; under Single one right after another is refused, so "1__0"
// fails at its second '_' while Runs accepts it.
bool separatorAllowed(std::string_view digits, std::size_t i, DigitSeparators rule) {
    if (rule == DigitSeparators::None || i == 0 || i + 1 == digits.size()) return false;
    return rule == DigitSeparators::Runs || digits[i - 1] != '_';
}
}  // namespace

std::optional<ParsedInteger> parseInteger(std::string_view text, const IntegerRules& rules) {
    ParsedInteger out;
    if (rules.sign && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        out.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            if (!separatorAllowed(text, i, rules.separators)) return std::nullopt;
            continue;
        }
        const int d = digitValue(text[i], rules.base);
        if (d < 0) return std::nullopt;
        const auto digit = static_cast<uint64_t>(d);
        // Checked before multiplying so the magnitude never wraps: with max 65535, base 10, 6553
        // and digit 6 give (65535-6)/10 = 6552, and 6553 > 6552 refuses "65536".
        if (digit > rules.max || out.magnitude > (rules.max - digit) / rules.base) return std::nullopt;
        out.magnitude = out.magnitude * rules.base + digit;
    }
    return out;
}

std::optional<uint64_t> parseUnsignedInteger(std::string_view text, const IntegerRules& rules) {
    std::optional<ParsedInteger> v = parseInteger(text, rules);
    if (!v || (v->negative && v->magnitude != 0)) return std::nullopt;
    return v->magnitude;
}
