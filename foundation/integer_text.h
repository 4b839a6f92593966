#pragma once
// The one parser of integers written as text. Each protocol's rules (sign,
// digit separators, base, largest value) are options, so every caller keeps
// exactly the inputs it accepts.
#include <cstdint>
#include <optional>
#include <string_view>

// Where '_' may stand between the digits.
enum class DigitSeparators : uint8_t {
    None,    // not at all
    Single,  // one at a time, each between two digits ("1_000", not "1__000")
    Runs,    // runs of them, but not first or last ("1__000", not "_1")
};

struct IntegerRules {
    unsigned base = 10;    // 10, or 16 (digits a-f in either case)
    bool sign = false;     // one leading '+' or '-' allowed
    DigitSeparators separators = DigitSeparators::None;
    uint64_t max = UINT64_MAX;  // the largest magnitude accepted
};

struct ParsedInteger {
    bool negative = false;  // a '-' was given (only with rules.sign)
    uint64_t magnitude = 0;
};

// nullopt for empty text, any other byte, a separator the rules refuse, or a
// magnitude above rules.max.
std::optional<ParsedInteger> parseInteger(std::string_view text, const IntegerRules& rules);

// An unsigned value under rules whose sign is allowed: "-0" is 0, any other
// negative number is refused.
std::optional<uint64_t> parseUnsignedInteger(std::string_view text, const IntegerRules& rules);
