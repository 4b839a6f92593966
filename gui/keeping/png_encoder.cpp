/*
 * Writes 24-bit RGB images as PNG files whose image data is left uncompressed: each row gets
 * filter byte 0, and the rows go into zlib stored blocks of at most 65535 bytes. writePngRgb
 * streams the signature and the IHDR, IDAT and IEND chunks through PngStream. PngStream gathers
 * bytes into 1 MiB pieces for the sink and keeps the running chunk CRC. StoredBlocks cuts the
 * filtered rows into blocks and sums their Adler-32. Sizes are computed ahead by zlibSize, so the
 * IDAT length is written before its data. The vector helpers build the same layout in memory.
 */
#include "gui/keeping/png_encoder.h"

#include <algorithm>
#include <array>

namespace {
constexpr size_t STORED_BLOCK_MAX = 65535;
// Bytes handed to the sink at a time: small enough to stop soon when asked,
// large enough that the sink's per-call cost does not count.
constexpr size_t PIECE = size_t{1} << 20;
// The largest n for which 255 n (n + 1) / 2 + (n + 1)(65521 - 1) stays below
// 2^32: Adler sums of that many bytes need no reduction in between.
constexpr size_t ADLER_RUN = 5552;
constexpr uint32_t ADLER_MOD = 65521;
constexpr uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Each entry is the CRC of one byte value, found bit by bit at compile time, so
        // crc32Update can take a whole byte per lookup.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = crcTable();

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// BFINAL and type 00, LEN and NLEN little-endian.
void storedBlockHeader(size_t len, bool last, uint8_t out[5]) {
    out[0] = last ? 1 : 0;
    out[1] = static_cast<uint8_t>(len);
    out[2] = static_cast<uint8_t>(len >> 8);
    // NLEN is the one's complement of LEN, and only the low 16 bits of len are kept: for len
    // 65535, bytes 1 to 4 are FF FF 00 00.
    out[3] = static_cast<uint8_t>(~len);
    out[4] = static_cast<uint8_t>(~len >> 8);
}

uint64_t filteredSize(int width, int height) {
    // Each row is width times 3 bytes plus its filter byte: a 2x2 image gives 2 * 7 = 14.
    return static_cast<uint64_t>(height) * (static_cast<uint64_t>(width) * 3 + 1);
}

// Rounds up, and never goes below 1, so an empty payload still counts one block: 65535 bytes is
// one block, 65536 is two.
uint64_t storedBlocks(uint64_t payload) { return std::max<uint64_t>(1, (payload + STORED_BLOCK_MAX - 1) / STORED_BLOCK_MAX); }

// Two header bytes, the payload, five header bytes per block and the four-byte Adler-32: 14 bytes
// of payload give 2 + 14 + 5 + 4 = 25.
uint64_t zlibSize(uint64_t payload) { return 2 + payload + 5 * storedBlocks(payload) + 4; }

std::vector<uint8_t> headerData(int width, int height) {
    std::vector<uint8_t> header;
    putU32(header, static_cast<uint32_t>(width));
    putU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, truecolour, deflate, filter 0, no interlace
    return header;
}

// The file's bytes, gathered into pieces for the sink, with the CRC of the
// chunk being written kept as they pass.
class PngStream {
public:
    explicit PngStream(const PngSink& sink) : sink_(sink) { piece_.reserve(PIECE); }

    void put(const uint8_t* data, size_t size) {
        while (size > 0 && ok_) {
            const size_t n = std::min(size, PIECE - piece_.size());
            // The CRC grows as bytes arrive, so it covers everything between beginChunk and
            // endChunk without holding the chunk in memory.
            crc_ = crc32Update(crc_, data, n);
            piece_.insert(piece_.end(), data, data + n);
            data += n;
            size -= n;
            if (piece_.size() == PIECE) flush();
        }
    }
    void putU32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        put(b, 4);
    }
    void beginChunk(const char type[4], uint64_t length) {
        // The length goes out before the CRC is reset, which keeps it out of the sum; only the
        // type and the data are summed.
        putU32(static_cast<uint32_t>(length));
        crc_ = 0xFFFFFFFFu;
        put(reinterpret_cast<const uint8_t*>(type), 4);
    }
    void endChunk() { putU32(~crc_); }
    void chunk(const char type[4], const std::vector<uint8_t>& data) {
        beginChunk(type, data.size());
        put(data.data(), data.size());
        endChunk();
    }
    bool finish() {
        flush();
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    void flush() {
        // Once the sink fails, ok_ stays false and every later put and flush drops its bytes, so
        // writePngRgb can run to its end and report the failure once.
        if (ok_ && !piece_.empty()) ok_ = sink_(piece_.data(), piece_.size());
        piece_.clear();
    }

    const PngSink& sink_;
    std::vector<uint8_t> piece_;
    uint32_t crc_ = 0xFFFFFFFFu;
    bool ok_ = true;
};

// The filtered rows cut into stored blocks as they pass, with their Adler-32.
class StoredBlocks {
public:
    StoredBlocks(PngStream& out, uint64_t payload) : out_(out), left_(payload) {}

    void feed(const uint8_t* data, size_t size) {
        // The sum covers the payload alone, taken before block headers are placed between its
        // bytes.
        adler_ = adler32Update(adler_, data, size);
        while (size > 0 && out_.ok()) {
            if (blockLeft_ == 0) startBlock();
            const size_t n = std::min<size_t>(size, blockLeft_);
            out_.put(data, n);
            data += n;
            size -= n;
            blockLeft_ -= n;
            left_ -= n;
        }
    }
    uint32_t adler() const { return adler_; }

private:
    void startBlock() {
        // Blocks are cut at the same 65535-byte step that storedBlocks() counts, so the bytes
        // written match the IDAT length given earlier. The block that reaches the payload's end is
        // marked last: 70000 bytes give 65535, then a final 4465.
        blockLeft_ = static_cast<size_t>(std::min<uint64_t>(left_, STORED_BLOCK_MAX));
        uint8_t header[5];
        storedBlockHeader(blockLeft_, blockLeft_ == left_, header);
        out_.put(header, sizeof header);
    }

    PngStream& out_;
    uint64_t left_;
    size_t blockLeft_ = 0;
    uint32_t adler_ = 1;
};
}  // namespace

bool pngSizeAccepted(int width, int height) {
    return width > 0 && height > 0 && width <= PNG_MAX_SIDE && height <= PNG_MAX_SIDE;
}

uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) crc = CRC_TABLE[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

uint32_t crc32Of(const uint8_t* data, size_t size) { return ~crc32Update(0xFFFFFFFFu, data, size); }

uint32_t adler32Update(uint32_t adler, const uint8_t* data, size_t size) {
    // a sits in the low half and b in the high half of the value, so a result can be passed back
    // in to carry a sum across calls, as StoredBlocks::feed does.
    uint32_t a = adler & 0xFFFFu, b = adler >> 16;
    while (size > 0) {
        const size_t run = std::min(size, ADLER_RUN);
        for (size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= ADLER_MOD;
        b %= ADLER_MOD;
        data += run;
        size -= run;
    }
    return (b << 16) | a;
}

uint32_t adler32Of(const uint8_t* data, size_t size) { return adler32Update(1, data, size); }

std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(zlibSize(payload.size()));
    out.push_back(0x78);
    out.push_back(0x01);
    size_t at = 0;
    // The do-while gives an empty payload one empty final block, matching the minimum that
    // storedBlocks() counts.
    do {
        const size_t len = std::min(payload.size() - at, STORED_BLOCK_MAX);
        uint8_t header[5];
        storedBlockHeader(len, at + len == payload.size(), header);
        out.insert(out.end(), header, header + 5);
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
    // The CRC starts after the 4-byte length, so it covers the type and the data.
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

uint64_t pngFileSize(int width, int height) {
    // The signature, a full IHDR of 25 bytes, IDAT's 12 framing bytes around the zlib data, and an
    // empty IEND: a 2x2 image comes to 8 + 25 + 12 + 25 + 12 = 82 bytes.
    return sizeof SIGNATURE + 25 + 12 + zlibSize(filteredSize(width, height)) + 12;
}

bool writePngRgb(const uint8_t* rgb, size_t rgbSize, int width, int height, const PngSink& sink) {
    if (!rgb || !pngSizeAccepted(width, height)) return false;
    // Dividing instead of multiplying width, height and 3 avoids overflow; fewer bytes than height
    // full rows fails the call.
    if (rgbSize / 3 / static_cast<size_t>(width) < static_cast<size_t>(height)) return false;
    const uint64_t payload = filteredSize(width, height);
    PngStream out(sink);
    out.put(SIGNATURE, sizeof SIGNATURE);
    out.chunk("IHDR", headerData(width, height));
    out.beginChunk("IDAT", zlibSize(payload));
    const uint8_t zlibHeader[2] = {0x78, 0x01};
    out.put(zlibHeader, 2);
    StoredBlocks blocks(out, payload);
    const size_t row = static_cast<size_t>(width) * 3;
    const uint8_t filterNone = 0;
    // The loop stops as soon as the sink fails; later puts are dropped by the stream, and finish()
    // returns false.
    for (int y = 0; y < height && out.ok(); ++y) {
        blocks.feed(&filterNone, 1);
        blocks.feed(rgb + row * static_cast<size_t>(y), row);
    }
    out.putU32(blocks.adler());
    out.endChunk();
    out.chunk("IEND", {});
    return out.finish();
}
