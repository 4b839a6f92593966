#include "platform/float_text.h"

#include <charconv>
#include <cmath>

namespace {
// The words for a value that is not finite; null for a finite one.
const char* notFiniteWord(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return nullptr;
}

// to_chars into a buffer large enough for every finite double in fixed form
// (309 integer digits) with up to 60 decimals.
template <class T, class... Format>
std::string toChars(T value, Format... format) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, format...);
    if (res.ec != std::errc()) return "0";  // cannot happen with this buffer
    return std::string(buf, res.ptr);
}
}  // namespace

std::string formatFloatShortest(float value) {
    if (const char* word = notFiniteWord(value)) return word;
    return toChars(value);
}

std::string formatFloatPlain(float value) {
    if (const char* word = notFiniteWord(value)) return word;
    return toChars(value, std::chars_format::fixed);
}

std::string formatFloatDecimals(double value, int decimals) {
    if (const char* word = notFiniteWord(value)) return word;
    return toChars(value, std::chars_format::fixed, decimals);
}

std::optional<float> parseFloatText(std::string_view text) {
    if (text == "nan") return std::nanf("");
    if (text == "inf") return INFINITY;
    if (text == "-inf") return -INFINITY;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}
