#pragma once
// Copying text into the fixed, NUL-terminated char buffers of the shared records.
#include <cstddef>
#include <string_view>

// Copies text into dst (capacity cap bytes, cap >= 1), cut to at most cap - 1
// bytes and always NUL-terminated; every byte after the text is zeroed. A cut
// never splits a UTF-8 sequence: it moves back to the start of the character
// it would have split. Returns the number of text bytes stored.
std::size_t copyToFixed(char* dst, std::size_t cap, std::string_view text);

// The length of the longest prefix of text that is at most limit bytes and
// does not end inside a UTF-8 sequence.
std::size_t utf8CutLength(std::string_view text, std::size_t limit);

template <std::size_t N>
std::size_t copyToFixed(char (&dst)[N], std::string_view text) {
    return copyToFixed(dst, N, text);
}

// The text of a fixed buffer, up to its NUL (or the whole buffer without one).
template <std::size_t N>
std::string_view fixedText(const char (&src)[N]) {
    std::size_t n = 0;
    while (n < N && src[n] != '\0') ++n;
    return std::string_view(src, n);
}
