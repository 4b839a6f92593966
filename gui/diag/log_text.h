#pragma once
// Shaping of log text: no control bytes (so no text can forge a line) and
// cuts that never split a UTF-8 character.
#include <cstddef>
#include <string>
#include <string_view>

// The line as it goes into the file: control bytes and DEL replaced by '?',
// one trailing line feed kept or added.
std::string logFileLine(std::string_view line);

// Formatting buffer of a GUI log line and the most text it keeps.
constexpr std::size_t GUI_LOG_LINE_BYTES = 1024;
constexpr std::size_t GUI_LOG_LINE_MAX_TEXT = GUI_LOG_LINE_BYTES - 1;

// Cuts text (formatted into buf, len bytes valid, possibly longer than the
// limit) to at most limit bytes on a character boundary, replaces control bytes
// except a final line feed, and NUL-terminates. buf must hold limit + 1 bytes.
// Returns the new length.
std::size_t shapeGuiLogText(char* buf, std::size_t len, std::size_t limit);
