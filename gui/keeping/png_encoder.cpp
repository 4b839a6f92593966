#include "gui/keeping/png_encoder.h"

#include <algorithm>

namespace {
constexpr size_t STORED_BLOCK_MAX = 65535;
// Pictures larger than this are refused: 32767 x 32767 RGB stays well inside size_t and u32 fields.
constexpr int MAX_SIDE = 32767;

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
}  // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

uint32_t crc32Of(const uint8_t* data, size_t size) { return ~crc32Update(0xFFFFFFFFu, data, size); }

uint32_t adler32Of(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& payload) {
    const size_t blocks = std::max<size_t>(1, (payload.size() + STORED_BLOCK_MAX - 1) / STORED_BLOCK_MAX);
    std::vector<uint8_t> out;
    out.reserve(2 + payload.size() + blocks * 5 + 4);
    out.push_back(0x78);
    out.push_back(0x01);
    size_t at = 0;
    do {
        const size_t len = std::min(payload.size() - at, STORED_BLOCK_MAX);
        const bool last = at + len == payload.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(len));
        out.push_back(static_cast<uint8_t>(len >> 8));
        out.push_back(static_cast<uint8_t>(~len));
        out.push_back(static_cast<uint8_t>(~len >> 8));
        out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                   payload.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
    } while (at < payload.size());
    putU32(out, adler32Of(payload.data(), payload.size()));
    return out;
}

std::vector<uint8_t> pngChunk(const char type[4], const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + 12);
    putU32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    putU32(out, crc32Of(out.data() + 4, size + 4));
    return out;
}

std::vector<uint8_t> filterRowsNone(const uint8_t* rgb, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> out;
    out.reserve((row + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        out.push_back(0);
        const uint8_t* src = rgb + row * static_cast<size_t>(y);
        out.insert(out.end(), src, src + row);
    }
    return out;
}

std::vector<uint8_t> encodePngRgb(const uint8_t* rgb, size_t rgbSize, int width, int height) {
    if (!rgb || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return {};
    if (rgbSize / 3 / static_cast<size_t>(width) < static_cast<size_t>(height)) return {};
    static const uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    putU32(header, static_cast<uint32_t>(width));
    putU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, truecolour, deflate, filter 0, no interlace
    const std::vector<uint8_t> idat = zlibStored(filterRowsNone(rgb, width, height));

    std::vector<uint8_t> file(SIGNATURE, SIGNATURE + 8);
    for (const std::vector<uint8_t>& chunk :
         {pngChunk("IHDR", header.data(), header.size()), pngChunk("IDAT", idat.data(), idat.size()),
          pngChunk("IEND", nullptr, 0)})
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}
