#pragma once
// Decoding one UTF-8 sequence: the one rule for what a well-formed multi-byte
// character is (no overlong forms, no surrogates, nothing past U+10FFFF).
#include <cstddef>
#include <cstdint>
#include <string_view>

// The length (2 to 4) of the well-formed multi-byte sequence that starts at
// text[i], with its code point in *codePoint; 0 when the byte there does not
// start one (an ASCII byte, a stray continuation byte, a cut or bad sequence).
std::size_t utf8MultiByteLength(std::string_view text, std::size_t i, uint32_t* codePoint = nullptr);
