#pragma once
// Locale-free float text, the one home of every float-to-text form ("nan",
// "inf" and "-inf" in words for values that are not finite) and of reading
// floats from text.
#include <optional>
#include <string>
#include <string_view>

// Shortest text that reads back as the same float (an exponent where shorter).
std::string formatFloatShortest(float value);
// The fewest decimal digits that read back as the same float, never with an
// exponent, no decimal point for whole numbers (1e-4 -> "0.0001", 32 -> "32").
std::string formatFloatPlain(float value);
// value rounded to exactly `decimals` decimals ("0.30").
std::string formatFloatDecimals(double value, int decimals);

// The one reader of float text. Every form takes at most one sign ('+' or
// '-'), decimal digits with a fraction and an exponent, and the words for
// infinity and NaN in any case ("inf", "Infinity", "nan"); each caller's
// other rules are options.
struct FloatRules {
    bool hex = false;           // "0x" or "0X" starts a hexadecimal float ("0x1p3")
    bool leadingSpace = false;  // white space before the sign is skipped
    // The number at the start counts and what follows is ignored, as C's
    // strtof reads: an overflow is infinity, an underflow zero. Otherwise the
    // whole text must be the number and a value out of range is refused.
    bool prefix = false;
};
// nullopt when the text holds no number under the rules.
std::optional<float> parseFloatText(std::string_view text, const FloatRules& rules = {});
