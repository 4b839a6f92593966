#pragma once
// The program's own PNG writer: 8-bit RGB, no interlace, every row with filter
// None, the image data in zlib "stored" (uncompressed) deflate blocks. No
// compression library is involved; CRC-32 and Adler-32 are computed here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The largest side the writer takes: a picture is encoded in one go from one
// RGB copy, and 8192 x 8192 (a 192 MB file) is the most worth holding for it.
constexpr int PNG_MAX_SIDE = 8192;
bool pngSizeAccepted(int width, int height);

// CRC-32 of ISO 3309 (reflected polynomial 0xEDB88320), table-driven. Start
// with crc = 0xFFFFFFFF, feed the bytes, take the one's complement at the end.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size);
uint32_t crc32Of(const uint8_t* data, size_t size);
// Adler-32 of RFC 1950; adler32Update continues from a previous value (1 at the start).
uint32_t adler32Update(uint32_t adler, const uint8_t* data, size_t size);
uint32_t adler32Of(const uint8_t* data, size_t size);

// Header 78 01, stored blocks of at most 65535 bytes (the last one marked
// final; a payload of k x 65535 bytes adds no empty block), Adler-32.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& payload);
// Length, type, data and the CRC over type and data.
std::vector<uint8_t> pngChunk(const char type[4], const uint8_t* data, size_t size);
// Every row prefixed by filter byte 0.
std::vector<uint8_t> filterRowsNone(const uint8_t* rgb, int width, int height);

// Receives the file's bytes in order, in pieces of at most about a megabyte;
// returning false stops the writing (a failed write, or the writing abandoned).
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// Writes the whole file for a packed top-down RGB picture to sink without
// building it in memory. False when the size is not positive or not accepted,
// rgbSize holds fewer than width x height x 3 bytes, or the sink stopped.
bool writePngRgb(const uint8_t* rgb, size_t rgbSize, int width, int height, const PngSink& sink);
// The size writePngRgb gives for an accepted picture.
uint64_t pngFileSize(int width, int height);
