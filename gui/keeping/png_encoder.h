#pragma once
// The program's own PNG writer: 8-bit RGB, no interlace, every row with filter
// None, the image data in zlib "stored" (uncompressed) deflate blocks. No
// compression library is involved; CRC-32 and Adler-32 are computed here.
#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-32 of ISO 3309 (reflected polynomial 0xEDB88320), bit by bit. Start with
// crc = 0xFFFFFFFF, feed the bytes, take the one's complement at the end.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size);
uint32_t crc32Of(const uint8_t* data, size_t size);
// Adler-32 of RFC 1950.
uint32_t adler32Of(const uint8_t* data, size_t size);

// Header 78 01, stored blocks of at most 65535 bytes (the last one marked
// final; a payload of k x 65535 bytes adds no empty block), Adler-32.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& payload);
// Length, type, data and the CRC over type and data.
std::vector<uint8_t> pngChunk(const char type[4], const uint8_t* data, size_t size);
// Every row prefixed by filter byte 0.
std::vector<uint8_t> filterRowsNone(const uint8_t* rgb, int width, int height);

// The whole file for a packed top-down RGB picture; empty when the size is not
// positive, too large for a PNG, or rgbSize holds fewer than width x height x 3 bytes.
std::vector<uint8_t> encodePngRgb(const uint8_t* rgb, size_t rgbSize, int width, int height);
