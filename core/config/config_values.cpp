/*
 * Turns configuration attribute text into typed values. Every integer width goes through one digit
 * reader with shared rules, and the unsigned widths are then checked against their own maximum.
 * Booleans match a fixed list of words, and floats go through the platform float reader with
 * hexadecimal allowed. The PTZ protocol is looked up by word in its table.
 */
#include "core/config/config_values.h"

#include <limits>

#include "boundary/coded_values.h"
#include "foundation/ascii_case.h"
#include "foundation/integer_text.h"
#include "platform/float_text.h"

namespace {
// Optional sign, then decimal digits with "_" allowed only between two digits.
// Any magnitude above the 32-bit range is refused by every caller.
constexpr IntegerRules CONFIG_INTEGER_RULES{10, true, DigitSeparators::Single, uint64_t{1} << 32};

template <typename T>
std::optional<T> parseUnsigned(std::string_view text) {
    auto v = parseUnsignedInteger(text, CONFIG_INTEGER_RULES);
    // Each unsigned width is checked against its own maximum after the shared reader: "300"
    // parses, but parseConfigU8 refuses it because 300 > 255.
    if (!v || *v > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(*v);
}
}  // namespace

std::optional<int32_t> parseConfigI32(std::string_view text) {
    auto v = parseInteger(text, CONFIG_INTEGER_RULES);
    if (!v) return std::nullopt;
    // The magnitude is widened to int64 before it is negated, so "-2147483648" becomes INT32_MIN
    // without overflow. "2147483648" is refused by the range check that follows.
    int64_t value = v->negative ? -static_cast<int64_t>(v->magnitude) : static_cast<int64_t>(v->magnitude);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> parseConfigU32(std::string_view text) { return parseUnsigned<uint32_t>(text); }
std::optional<uint16_t> parseConfigU16(std::string_view text) { return parseUnsigned<uint16_t>(text); }
std::optional<uint8_t> parseConfigU8(std::string_view text) { return parseUnsigned<uint8_t>(text); }

std::optional<bool> parseConfigBool(std::string_view text) {
    // The words are compared in any letter case, so "YES" and "On" give true; text that is not one
    // of the eight words gives nullopt.
    for (const char* word : {"1", "true", "yes", "on"})
        if (equalsIgnoreCase(text, word)) return true;
    for (const char* word : {"0", "false", "no", "off"})
        if (equalsIgnoreCase(text, word)) return false;
    return std::nullopt;
}

std::optional<float> parseConfigFloat(std::string_view text) { return parseFloatText(text, FloatRules{.hex = true}); }

uint8_t parsePtzProtocol(std::string_view text) {
    const PtzProtocolRow* row = ptzProtocolNamed(text, true);
    // A word that is not in the table becomes PTZ_PROTOCOL_AUTO before knownPtzProtocol sees it,
    // so an unknown protocol never turns into a failure.
    return knownPtzProtocol(row ? row->value : PTZ_PROTOCOL_AUTO);
}

// Gives the word that appendCameraAttributes writes to the file, which parsePtzProtocol reads back
// in any case.
const char* ptzProtocolWord(uint8_t protocol) { return PTZ_PROTOCOL_ROWS[ptzProtocolIndex(protocol)].word; }
