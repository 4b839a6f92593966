#pragma once
// The value syntax of configuration attributes: integers with optional sign and
// "_" between digits, boolean words, and floats (decimal, hexadecimal, and the
// words for infinity and NaN). Each parser returns nullopt for an unparsable value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/ptz_protocols.h"

std::optional<int32_t> parseConfigI32(std::string_view text);
std::optional<uint32_t> parseConfigU32(std::string_view text);
std::optional<uint16_t> parseConfigU16(std::string_view text);
std::optional<uint8_t> parseConfigU8(std::string_view text);
// "1", "true", "yes", "on" / "0", "false", "no", "off", letters in any case.
std::optional<bool> parseConfigBool(std::string_view text);
std::optional<float> parseConfigFloat(std::string_view text);

// The parser of a field of type T: parseConfigValue<uint16_t> is parseConfigU16.
template <typename T>
std::optional<T> parseConfigValue(std::string_view text) {
    if constexpr (std::is_same_v<T, bool>) return parseConfigBool(text);
    else if constexpr (std::is_same_v<T, int32_t>) return parseConfigI32(text);
    else if constexpr (std::is_same_v<T, uint32_t>) return parseConfigU32(text);
    else if constexpr (std::is_same_v<T, uint16_t>) return parseConfigU16(text);
    else if constexpr (std::is_same_v<T, uint8_t>) return parseConfigU8(text);
    else {
        static_assert(std::is_same_v<T, float>, "no configuration value syntax for this type");
        return parseConfigFloat(text);
    }
}
// A protocol's word (foundation/ptz_protocols.h) in any case gives its value; anything else auto.
uint8_t parsePtzProtocol(std::string_view text);
const char* ptzProtocolWord(uint8_t protocol);

