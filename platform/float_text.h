#pragma once
// Locale-free float text: shortest round-trip form ("nan", "inf", "-inf" in words).
#include <optional>
#include <string>
#include <string_view>

std::string formatFloatShortest(float value);
// Parses a decimal float (also "nan", "inf", "-inf"); nullopt when the whole text is not a number.
std::optional<float> parseFloatText(std::string_view text);
