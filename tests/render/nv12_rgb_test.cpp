/*
 * Checks conversion of limited-range YUV to RGB. shaderYuvToRgb computes colours for known codes,
 * snapshotYuvToRgb must agree with it over a grid of codes, and nv12ToRgb converts a whole NV12
 * picture. The shader source text is also searched for fixed constants. Every colour comparison
 * allows 2 steps per channel.
 */
#include "gui/render/nv12_rgb.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {
void expectNear(Rgb8 got, Rgb8 want, int tolerance) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << int(got.r) << " vs " << int(want.r);
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << int(got.g) << " vs " << int(want.g);
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << int(got.b) << " vs " << int(want.b);
}

struct Sample {
    uint8_t y, cb, cr;
    Rgb8 rgb;
};
// Limited-range BT.709 codes of well-known colours.
const Sample SAMPLES[] = {
    {16, 128, 128, {0, 0, 0}},        // black
    {235, 128, 128, {255, 255, 255}},  // white
    {126, 128, 128, {128, 128, 128}},  // mid grey
    {63, 102, 240, {255, 0, 0}},       // red
    {173, 42, 26, {0, 255, 0}},        // green
    {32, 240, 118, {0, 0, 255}},       // blue
    {219, 16, 138, {255, 255, 0}},     // yellow
};
}  // namespace

TEST(Nv12Rgb, ShaderConstantsGiveTheKnownColours) {
    for (const Sample& s : SAMPLES) {
        SCOPED_TRACE(testing::Message() << int(s.y) << "," << int(s.cb) << "," << int(s.cr));
        expectNear(shaderYuvToRgb(s.y, s.cb, s.cr), s.rgb, 2);
    }
    // Below black and above white clamp.
    EXPECT_EQ(shaderYuvToRgb(0, 128, 128), (Rgb8{0, 0, 0}));
    EXPECT_EQ(shaderYuvToRgb(255, 128, 128), (Rgb8{255, 255, 255}));
}

TEST(Nv12Rgb, SnapshotConversionMatchesTheShader) {
    for (const Sample& s : SAMPLES) expectNear(snapshotYuvToRgb(s.y, s.cb, s.cr), s.rgb, 2);
    // The grid gives 13 luma steps (16 to 220) and 9 steps each of Cb and Cr (16 to 240), 1053
    // codes in all.
    for (int y = 16; y <= 235; y += 17)
        for (int cb = 16; cb <= 240; cb += 28)
            for (int cr = 16; cr <= 240; cr += 28)
                expectNear(snapshotYuvToRgb(y, cb, cr), shaderYuvToRgb(y, cb, cr), 2);
}

// In NV12 the luma rows come first, then one row of interleaved Cb,Cr pairs shared by each 2x2
// block. Because the pitch is 6 for a width of 4, the last two bytes of each row must be skipped.
TEST(Nv12Rgb, PictureConversionUsesTheChromaOfEachPixelPair) {
    // 4x2 picture, pitch 6: left pair red, right pair blue.
    const uint8_t nv12[] = {
        63, 63, 32, 32, 0, 0,  // luma row 0
        63, 63, 32, 32, 0, 0,  // luma row 1
        102, 240, 240, 118, 0, 0,  // chroma row
    };
    std::vector<uint8_t> rgb;
    nv12ToRgb(nv12, 6, 4, 2, rgb);
    // The output is tightly packed, 4 x 2 pixels x 3 bytes, so rows are 12 bytes apart.
    ASSERT_EQ(rgb.size(), 24u);
    for (int row = 0; row < 2; ++row) {
        const uint8_t* p = rgb.data() + row * 12;
        expectNear({p[0], p[1], p[2]}, {255, 0, 0}, 2);
        expectNear({p[3], p[4], p[5]}, {255, 0, 0}, 2);
        expectNear({p[6], p[7], p[8]}, {0, 0, 255}, 2);
        expectNear({p[9], p[10], p[11]}, {0, 0, 255}, 2);
    }
}

TEST(Nv12Rgb, ShaderTextCarriesTheConstants) {
    std::string text = videoFragmentShaderSource();
    // A literal missing from the text means the shader differs from the constants this test
    // expects.
    for (const char* k : {"#version 330 core", "1.164383", "0.0625", "1.792741", "0.213249", "0.532909", "2.112402"})
        EXPECT_NE(text.find(k), std::string::npos) << k;
}
