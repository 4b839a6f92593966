/*
 * Fills buffers from getrandom and formats sixteen random bytes as version-4 GUID text.
 */
#include "platform/random.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/random.h>

bool randomBytes(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(p + got, n - got, 0);
        if (r < 0) {
            // Interrupted calls retry, and partial reads add up until n bytes are filled.
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

std::string newGuidString() {
    uint8_t b[16];
    if (!randomBytes(b, sizeof b)) return {};
    // Byte 6's high nibble becomes 4 and byte 8's top bits become binary 10.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    char s[37];
    std::snprintf(s, sizeof s, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return s;
}
