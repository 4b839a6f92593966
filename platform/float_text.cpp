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

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whether a number out of range was too small (a negative exponent) rather than too large.
bool underflows(std::string_view number, std::chars_format format) {
    const std::size_t exponent = number.find_last_of(format == std::chars_format::hex ? "pP" : "eE");
    return exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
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

std::optional<float> parseFloatText(std::string_view text, const FloatRules& rules) {
    if (rules.leadingSpace)
        while (!text.empty() && isCSpace(text.front())) text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    // from_chars takes a '-' of its own; the one sign allowed was taken above.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    auto format = std::chars_format::general;
    if (rules.hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    float value = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value, format);
    if (!rules.prefix && (res.ec != std::errc() || res.ptr != end)) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        value = underflows(std::string_view(text.data(), static_cast<std::size_t>(res.ptr - text.data())), format)
                    ? 0.0f
                    : HUGE_VALF;
    } else if (res.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}
