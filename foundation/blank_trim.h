#pragma once
// Trimming blanks off both ends of a piece of text. Which bytes count as blank
// is the caller's protocol rule: XML_BLANKS for XML text, HTTP_BLANKS for HTTP
// header values.
#include <string_view>

inline constexpr std::string_view XML_BLANKS = " \t\r\n";
inline constexpr std::string_view HTTP_BLANKS = " \t";

inline std::string_view trimBlanks(std::string_view s, std::string_view blanks) {
    while (!s.empty() && blanks.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
    while (!s.empty() && blanks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return s;
}

inline bool isXmlBlank(char c) { return XML_BLANKS.find(c) != std::string_view::npos; }
