#pragma once
// Case-insensitive text for protocol words (header names, schemes, host names,
// configuration keywords): ASCII letters only, independent of the locale.

#include <string>
#include <string_view>

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A copy of text with its ASCII letters in lower case.
std::string lowerAsciiCopy(std::string_view text);

// Equal when compared with ASCII letters folded to lower case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Whether needle stands anywhere in hay, ASCII letters folded (an empty needle always does).
bool containsIgnoreCase(std::string_view hay, std::string_view needle);
