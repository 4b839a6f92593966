#pragma once
// Tells a well-formed XML document from a damaged one (a missing quote, a
// truncated end, another encoding). The scanner itself reads damaged text
// without complaint; this check lets a caller know that what it found may not
// be everything the text was meant to hold. No DTD is read: only the five
// predefined entities are known.

#include <cstddef>
#include <optional>
#include <string_view>

struct XmlFault {
    std::size_t offset = 0;  // byte index where the damage was noticed
    const char* what = "";   // a short description, without any of the text
};

// nullopt when text is one well-formed XML document in UTF-8 (an initial
// UTF-8 byte order mark is allowed).
std::optional<XmlFault> xmlCheckWellFormed(std::string_view text);

// 1-based line and column (in bytes) of a byte offset, for log lines.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition textPositionOf(std::string_view text, std::size_t offset);
