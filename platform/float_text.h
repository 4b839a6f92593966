#pragma once
// Locale-free float text, the one home of every float-to-text form; "nan",
// "inf" and "-inf" in words for values that are not finite.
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
// Parses a decimal float (also "nan", "inf", "-inf"); nullopt when the whole text is not a number.
std::optional<float> parseFloatText(std::string_view text);
