#pragma once
// GUI log lines: formatted into 1024 bytes, cut to 1023 at a UTF-8 character
// boundary, control bytes replaced, written to standard error (flushed) and then
// to the log sink. A line feed is added when the text has none.

[[gnu::format(printf, 1, 2)]] void guiLog(const char* fmt, ...);
// The same, to the log sink only (no standard error).
[[gnu::format(printf, 1, 2)]] void guiLogSinkOnly(const char* fmt, ...);
