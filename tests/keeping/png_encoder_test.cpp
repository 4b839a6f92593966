// The PNG writer against known values and an independent reader (Python's
// zlib and struct): stored-block boundaries, checksums, the whole file.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/keeping/png_encoder.h"
#include "tests/support/child_process.h"
#include "tests/support/command_output.h"

namespace {
using Bytes = std::vector<uint8_t>;

std::string capture(const std::string& command) { return commandOutput(command); }

std::string pngRead(const std::string& path) {
    return capture(systemPython() + " " + HV_KEEPING_TEST_DIR "/png_read.py '" + path + "' 2>&1");
}

// The whole file put together from its parts in memory, as the writer made it
// before it streamed: the streamed file must equal it byte for byte.
Bytes assembled(const uint8_t* rgb, int width, int height) {
    static const uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes header{static_cast<uint8_t>(width >> 24), static_cast<uint8_t>(width >> 16),
                       static_cast<uint8_t>(width >> 8),  static_cast<uint8_t>(width),
                       static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                       static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                       8, 2, 0, 0, 0};
    const Bytes idat = zlibStored(filterRowsNone(rgb, width, height));
    Bytes file(SIGNATURE, SIGNATURE + 8);
    for (const Bytes& chunk : {pngChunk("IHDR", header.data(), header.size()), pngChunk("IDAT", idat.data(), idat.size()),
                               pngChunk("IEND", nullptr, 0)})
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// The streamed file, gathered; pieces records the size of each piece handed over.
Bytes encodePngRgb(const uint8_t* rgb, size_t size, int width, int height, std::vector<size_t>* pieces = nullptr) {
    Bytes file;
    const bool ok = writePngRgb(rgb, size, width, height, [&](const uint8_t* data, size_t n) {
        file.insert(file.end(), data, data + n);
        if (pieces) pieces->push_back(n);
        return true;
    });
    return ok ? file : Bytes{};
}

Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + i / 7) & 0xFF);
    return b;
}
}  // namespace

TEST(PngEncoder, ChecksumsOfKnownTexts) {
    const std::string digits = "123456789";
    EXPECT_EQ(crc32Of(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(adler32Of(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
    EXPECT_EQ(adler32Of(nullptr, 0), 1u);
    // Long runs reduce their sums in steps: the same value as byte-by-byte modular sums.
    const Bytes ones(200000, 0xFF);
    uint32_t a = 1, b = 0;
    for (uint8_t v : ones) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    EXPECT_EQ(adler32Of(ones.data(), ones.size()), (b << 16) | a);
    EXPECT_EQ(adler32Update(adler32Of(ones.data(), 7000), ones.data() + 7000, ones.size() - 7000), (b << 16) | a);
    EXPECT_EQ(pngChunk("IEND", nullptr, 0), (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PngEncoder, TwoByOneRedBlueGivesTheKnownStream) {
    const uint8_t rgb[] = {255, 0, 0, 0, 0, 255};
    const Bytes filtered = filterRowsNone(rgb, 2, 1);
    EXPECT_EQ(filtered, (Bytes{0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF}));
    // Adler-32 of the 7 bytes: a = 511 (0x01FF), b = 1 + 5 x 256 + 511 = 1792 (0x0700).
    EXPECT_EQ(zlibStored(filtered), (Bytes{0x78, 0x01, 0x01, 0x07, 0x00, 0xF8, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,
                                           0x00, 0xFF, 0x07, 0x00, 0x01, 0xFF}));
    const Bytes file = encodePngRgb(rgb, sizeof rgb, 2, 1);
    ASSERT_EQ(file.size(), 57u + 2u + 5u + 7u + 4u);  // signature and chunks, zlib header, block header, data, Adler-32
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 33),
              (pngChunk("IHDR", Bytes{0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0}.data(), 13)));
    TempDir dir;
    const std::string path = dir.path() + "/two.png";
    ASSERT_TRUE(writeWholeFile(path, std::string(file.begin(), file.end())));
    EXPECT_EQ(pngRead(path), "2 1\nmin 0 0 0\nmax 255 0 255\n");
}

// Stored blocks around the 65535-byte limit: how many, which one is final,
// and that zlib itself reads the stream back byte for byte.
TEST(PngEncoder, StoredBlocksAtTheLimit) {
    struct Case {
        size_t payload;
        size_t blocks;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {65534, 1}, {65535, 1}, {65536, 2}, {131070, 2}, {131071, 3}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const Bytes payload = pattern(c.payload);
        const Bytes z = zlibStored(payload);
        ASSERT_EQ(z.size(), 2 + c.payload + 5 * c.blocks + 4);
        size_t at = 2, seen = 0, blocks = 0;
        bool final = false;
        while (!final) {
            ASSERT_LT(at + 5, z.size() + 1);
            final = z[at] == 1;
            EXPECT_TRUE(z[at] == 0 || z[at] == 1);
            const size_t len = z[at + 1] | (z[at + 2] << 8);
            const size_t nlen = z[at + 3] | (z[at + 4] << 8);
            EXPECT_EQ(len ^ 0xFFFF, nlen);
            EXPECT_EQ(len, std::min<size_t>(65535, c.payload - seen));
            at += 5 + len;
            seen += len;
            ++blocks;
        }
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(seen, c.payload);
        EXPECT_EQ(at + 4, z.size());
        const std::string path = dir.path() + "/z" + std::to_string(c.payload);
        ASSERT_TRUE(writeWholeFile(path, std::string(z.begin(), z.end())));
        const std::string got = capture(systemPython() +
                                        " -c 'import sys,zlib; d=zlib.decompress(open(sys.argv[1],\"rb\").read()); "
                                        "print(len(d), zlib.crc32(d))' '" + path + "'");
        EXPECT_EQ(got, std::to_string(c.payload) + " " + std::to_string(crc32Of(payload.data(), payload.size())) + "\n");
    }
}

// 28 x 771: rows of 85 filtered bytes, exactly 65535 bytes of image data in one final block.
TEST(PngEncoder, PictureWhoseDataFillsExactlyOneBlock) {
    const int w = 28, h = 771;
    Bytes rgb = pattern(static_cast<size_t>(w) * h * 3);
    const Bytes file = encodePngRgb(rgb.data(), rgb.size(), w, h);
    ASSERT_EQ(file.size(), 57u + 2u + 5u + 65535u + 4u);
    EXPECT_EQ(file[33 + 8 + 2], 1) << "the only block is the final one";
    TempDir dir;
    const std::string path = dir.path() + "/full.png", raw = dir.path() + "/full.rgb";
    ASSERT_TRUE(writeWholeFile(path, std::string(file.begin(), file.end())));
    const std::string out = capture(systemPython() + " " HV_KEEPING_TEST_DIR "/png_read.py '" + path + "' --raw '" +
                                    raw + "' 2>&1");
    EXPECT_EQ(out.substr(0, out.find('\n')), "28 771") << out;
    EXPECT_EQ(readWholeFile(raw), std::string(rgb.begin(), rgb.end()));
}

// The file streamed in pieces is the file assembled in memory, for pictures
// whose rows and stored blocks meet in different ways, up to one larger than a piece.
TEST(PngEncoder, StreamedFileEqualsTheAssembledFile) {
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1, 1}, {2, 1}, {28, 771}, {8192, 1}, {8192, 3}, {640, 480}, {1000, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bytes rgb = pattern(static_cast<size_t>(c.w) * c.h * 3);
        std::vector<size_t> pieces;
        const Bytes streamed = encodePngRgb(rgb.data(), rgb.size(), c.w, c.h, &pieces);
        EXPECT_EQ(streamed, assembled(rgb.data(), c.w, c.h));
        EXPECT_EQ(streamed.size(), pngFileSize(c.w, c.h));
        for (size_t n : pieces) EXPECT_LE(n, size_t{1} << 20);
    }
}

// A sink that refuses stops the writing at once.
TEST(PngEncoder, ARefusingSinkStopsTheWriting) {
    const Bytes rgb = pattern(1000 * 1000 * 3);
    int calls = 0;
    EXPECT_FALSE(writePngRgb(rgb.data(), rgb.size(), 1000, 1000, [&](const uint8_t*, size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

TEST(PngEncoder, RefusesPicturesItCannotWrite) {
    const uint8_t rgb[12] = {};
    EXPECT_TRUE(encodePngRgb(rgb, sizeof rgb, 0, 1).empty());
    EXPECT_TRUE(encodePngRgb(rgb, sizeof rgb, 2, -1).empty());
    EXPECT_TRUE(encodePngRgb(rgb, sizeof rgb, 3, 2).empty()) << "buffer one pixel short";
    EXPECT_TRUE(encodePngRgb(nullptr, 0, 1, 1).empty());
    EXPECT_TRUE(encodePngRgb(rgb, sizeof rgb, 40000, 1).empty());
    EXPECT_FALSE(encodePngRgb(rgb, sizeof rgb, 2, 2).empty());
    // The largest picture taken in one go, and one pixel past it either way.
    EXPECT_TRUE(pngSizeAccepted(8192, 8192));
    EXPECT_FALSE(pngSizeAccepted(8193, 1));
    EXPECT_FALSE(pngSizeAccepted(1, 8193));
    EXPECT_FALSE(pngSizeAccepted(16384, 8192));
    const Bytes wide(8193 * 3, 0);
    EXPECT_TRUE(encodePngRgb(wide.data(), wide.size(), 8193, 1).empty());
    EXPECT_FALSE(encodePngRgb(wide.data(), wide.size(), 8192, 1).empty());
}
