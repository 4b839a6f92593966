// Joining the packets of one picture before decoding: where a packet stands
// in its picture (read from its first slice), and the rule that holds and
// joins pieces. Judged by the units the decoder would get: every picture
// whole, never two pictures in one unit, memory bounded, and pictures that
// come whole not held once the stream has shown that they do.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/connection/picture_start.h"
#include "core/connection/stream_picture_join.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes nal(std::initializer_list<uint8_t> body, bool longStart = false) {
    Bytes out = longStart ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1};
    out.insert(out.end(), body);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct StartCase {
    const char* name;
    AVCodecID codec;
    Bytes data;
    PictureStart expected;
};

TEST(PictureStartTest, ReadsTheFirstSliceOfAPacket) {
    const Bytes aud = nal({0x09, 0x10}, true);
    const Bytes sps = nal({0x67, 0x42, 0xC0, 0x0C}, true);
    const Bytes pps = nal({0x68, 0xCE, 0x0F, 0xC8});
    const std::vector<StartCase> cases = {
        {"h264 IDR, first_mb 0", AV_CODEC_ID_H264, nal({0x65, 0x88, 0x84}), PictureStart::NewPicture},
        {"h264 IDR, later slice", AV_CODEC_ID_H264, nal({0x65, 0x02, 0x88}), PictureStart::SamePicture},
        {"h264 P, first_mb 0", AV_CODEC_ID_H264, nal({0x41, 0x9A, 0x22}), PictureStart::NewPicture},
        {"h264 P, later slice", AV_CODEC_ID_H264, nal({0x41, 0x02, 0x89}), PictureStart::SamePicture},
        {"h264 delimiter and parameter sets first", AV_CODEC_ID_H264, join({aud, sps, pps, nal({0x65, 0x88})}),
         PictureStart::NewPicture},
        {"h264 parameter sets before a later slice", AV_CODEC_ID_H264, join({sps, pps, nal({0x65, 0x01, 0x42})}),
         PictureStart::SamePicture},
        {"h264 parameter sets only", AV_CODEC_ID_H264, join({sps, pps}), PictureStart::Unknown},
        {"h264 slice header cut off", AV_CODEC_ID_H264, nal({0x65}), PictureStart::Unknown},
        {"h265 IDR, first segment", AV_CODEC_ID_HEVC, nal({0x26, 0x01, 0xAF}), PictureStart::NewPicture},
        {"h265 IDR, later segment", AV_CODEC_ID_HEVC, nal({0x26, 0x01, 0x2F}), PictureStart::SamePicture},
        {"h265 parameter sets first", AV_CODEC_ID_HEVC,
         join({nal({0x40, 0x01, 0x0C}), nal({0x42, 0x01, 0x01}), nal({0x44, 0x01, 0xC1}), nal({0x02, 0x01, 0xD0})}),
         PictureStart::NewPicture},
        {"h265 trailing picture, later segment", AV_CODEC_ID_HEVC, nal({0x02, 0x01, 0x50}), PictureStart::SamePicture},
        {"no start code", AV_CODEC_ID_H264, Bytes{0x65, 0x88, 0x84}, PictureStart::Unknown},
        {"another codec", AV_CODEC_ID_MJPEG, nal({0x65, 0x88}), PictureStart::Unknown},
    };
    for (const StartCase& c : cases)
        EXPECT_EQ(pictureStartOf(c.codec, c.data.data(), c.data.size()), c.expected) << c.name;
    EXPECT_EQ(pictureStartOf(AV_CODEC_ID_H264, nullptr, 0), PictureStart::Unknown);
}

// One packet of a simulated camera: its picture, whether it is a key frame,
// its place in the picture and its size.
struct Piece {
    int picture;
    bool key;
    PictureStart start;
    int64_t bytes = 1000;
    bool timed = true;
    int64_t time = -1;  // -1: the picture number
};

// What the decoder gets: the pictures of each unit it is handed, and for
// each picture whether it was decoded as its last packet was read (not held
// for the next packet).
struct Decoded {
    std::vector<std::vector<int>> units;
    std::vector<bool> atOnce;
    int cuts = 0;
    uint64_t skipped = 0;
};

Decoded play(const std::vector<Piece>& pieces) {
    PictureJoin j;
    Decoded out;
    std::vector<int> held;
    for (const Piece& piece : pieces) {
        JoinPacket p;
        p.timed = piece.timed;
        p.time = piece.time >= 0 ? piece.time : piece.picture;
        p.key = piece.key;
        p.start = piece.start;
        p.bytes = piece.bytes;
        const JoinStep step = nextJoinStep(j, p);
        if (step.decodeHeld) {
            out.units.push_back(held);
            out.atOnce.push_back(false);
            held.clear();
        }
        switch (step.fate) {
            case JoinFate::Decode:
                out.units.push_back({piece.picture});
                out.atOnce.push_back(true);
                break;
            case JoinFate::Hold: held = {piece.picture}; break;
            case JoinFate::Append: held.push_back(piece.picture); break;
            case JoinFate::Cut: ++out.cuts; break;
            case JoinFate::Skip: break;
        }
        EXPECT_LE(j.heldBytes, JOIN_MAX_PICTURE_BYTES);
    }
    if (j.holding) {  // the next packet would complete it
        out.units.push_back(held);
        out.atOnce.push_back(false);
    }
    out.skipped = j.skipped;
    return out;
}

constexpr PictureStart NEW = PictureStart::NewPicture;
constexpr PictureStart SAME = PictureStart::SamePicture;

// Pictures 0.. of a camera with a key frame every `gop`; picture n comes in
// piecesOf(n) packets of `bytes` each.
std::vector<Piece> camera(int pictures, int gop, const std::function<int(int)>& piecesOf, int64_t bytes = 1000) {
    std::vector<Piece> out;
    for (int n = 0; n < pictures; ++n)
        for (int k = 0; k < piecesOf(n); ++k) out.push_back({n, n % gop == 0, k == 0 ? NEW : SAME, bytes});
    return out;
}

// Each key frame in keyPieces packets, every other picture in otherPieces.
std::vector<Piece> camera(int pictures, int gop, int keyPieces, int otherPieces) {
    return camera(pictures, gop, [=](int n) { return n % gop == 0 ? keyPieces : otherPieces; });
}

// Every unit is one whole picture, in order.
void expectWholePictures(const Decoded& d, int pictures, int piecesPerKey, int gop, int piecesPerOther) {
    ASSERT_EQ(d.units.size(), static_cast<std::size_t>(pictures));
    for (int n = 0; n < pictures; ++n) {
        const int pieces = n % gop == 0 ? piecesPerKey : piecesPerOther;
        EXPECT_EQ(d.units[n], std::vector<int>(static_cast<std::size_t>(pieces), n)) << "picture " << n;
    }
    EXPECT_EQ(d.cuts, 0);
}

TEST(PictureJoinTest, WholePicturesAreHeldOnlyUntilTheStreamShowsThatTheyComeWhole) {
    const Decoded d = play(camera(100, 25, 1, 1));
    expectWholePictures(d, 100, 1, 25, 1);
    // Held: the first key frames and the first other pictures; after that
    // every picture goes to the decoder as it is read.
    for (int n = 0; n < 100; ++n) {
        const bool learning = n % 25 == 0 ? n / 25 < static_cast<int>(JOIN_TRUST_WHOLE)
                                          : n - n / 25 <= static_cast<int>(JOIN_TRUST_WHOLE);
        EXPECT_EQ(d.atOnce[n], !learning) << "picture " << n;
    }
}

TEST(PictureJoinTest, KeyFramesInPiecesAreJoinedAndTheOtherPicturesNotHeld) {
    const Decoded d = play(camera(100, 25, 4, 1));
    expectWholePictures(d, 100, 4, 25, 1);
    for (int n = 25; n < 100; ++n) EXPECT_EQ(d.atOnce[n], n % 25 != 0) << "picture " << n;
}

TEST(PictureJoinTest, EveryPictureInPiecesIsJoined) {
    expectWholePictures(play(camera(60, 25, 5, 3)), 60, 5, 25, 3);
}

TEST(PictureJoinTest, FirstPieceWithoutTimeStampJoinsTheRest) {
    std::vector<Piece> pieces = camera(30, 25, 4, 1);
    pieces[0].timed = false;  // the probe kept it before time stamps were known
    expectWholePictures(play(pieces), 30, 4, 25, 1);
}

// A camera whose clock stands still: every packet has one time stamp, and
// the slices still tell where each picture begins.
TEST(PictureJoinTest, StandingTimeStampStillCutsAtEachPicture) {
    std::vector<Piece> pieces = camera(60, 25, 4, 2);
    for (Piece& p : pieces) p.time = 7;
    expectWholePictures(play(pieces), 60, 4, 25, 2);
}

// Packets whose slices cannot be read join only while the time stamp stays.
TEST(PictureJoinTest, UnreadablePacketsAreDecodedAsTheyCome) {
    std::vector<Piece> pieces = camera(30, 25, 1, 1);
    for (Piece& p : pieces) p.start = PictureStart::Unknown;
    const Decoded d = play(pieces);
    expectWholePictures(d, 30, 1, 25, 1);
    for (bool atOnce : d.atOnce) EXPECT_TRUE(atOnce);
}

// A picture of another kind than those seen in pieces so far: its first
// piece went to the decoder alone. The rest of its GOP is left out, and from
// then on pictures of its kind are held and joined.
TEST(PictureJoinTest, PiecesOfAPictureNotHeldCutTheGopAndTeachTheRule) {
    const Decoded d = play(camera(60, 25, [](int n) { return n == 30 || n == 55 ? 3 : 1; }));
    EXPECT_EQ(d.cuts, 1);
    ASSERT_EQ(d.units.size(), 60u - 19u);
    for (int n = 0; n <= 30; ++n) EXPECT_EQ(d.units[n], std::vector<int>{n});
    EXPECT_EQ(d.units[31], std::vector<int>{50});  // 31 to 49 left out
    EXPECT_EQ(d.skipped, 19u);
    EXPECT_EQ(d.units[36], (std::vector<int>{55, 55, 55}));
}

TEST(PictureJoinTest, PicturePastTheSizeBoundIsCutOff) {
    // Picture 1 comes in pieces (so other pictures are held from then on);
    // picture 30 in 12 pieces of a tenth of the bound each.
    const std::vector<Piece> pieces = camera(
        60, 25, [](int n) { return n == 1 ? 2 : n == 30 ? 12 : 1; }, JOIN_MAX_PICTURE_BYTES / 10);
    const Decoded d = play(pieces);
    EXPECT_EQ(d.cuts, 1);
    ASSERT_EQ(d.units.size(), 60u - 19u);
    EXPECT_EQ(d.units[1], (std::vector<int>{1, 1}));
    EXPECT_EQ(d.units[30], std::vector<int>(10, 30));  // the decoder flags it broken
    EXPECT_EQ(d.units[31], std::vector<int>{50});
}

// A camera that loses the first piece of some pictures: what the decoder
// gets of each picture, and which pictures it never gets.
struct LostStartCase {
    const char* name;
    std::vector<Piece> pieces;
    std::set<int> notDecoded;
    int cutPicture;  // decoded from its first piece only, the rest of its GOP cut (-1: none)
};

// The pieces without the first one of each picture in `lost`.
std::vector<Piece> withoutFirstPieceOf(std::vector<Piece> pieces, const std::function<bool(int)>& lost) {
    std::vector<Piece> out;
    for (const Piece& p : pieces)
        if (p.start != NEW || !lost(p.picture)) out.push_back(p);
    return out;
}

std::vector<Piece> standingClock(std::vector<Piece> pieces) {
    for (Piece& p : pieces) p.time = 7;
    return pieces;
}

// Picture 30 comes in pieces where pictures came whole so far (its first
// piece is decoded alone, so the rest of its GOP is cut), and the next key
// frame lacks its first piece.
std::vector<Piece> cutThenKeyWithoutStart() {
    return withoutFirstPieceOf(camera(80, 25, [](int n) { return n == 30 ? 3 : n % 25 == 0 ? 4 : 1; }),
                               [](int n) { return n == 50; });
}

TEST(PictureJoinTest, PicturesWhoseFirstPieceNeverCameAreDecodedEachInAUnitOfItsOwn) {
    std::set<int> gopAfterCut;  // the pictures after 30 up to the next key frame
    for (int n = 31; n < 50; ++n) gopAfterCut.insert(n);
    const std::vector<LostStartCase> cases = {
        {"every picture lacks its first piece", withoutFirstPieceOf(camera(60, 25, 4, 4), [](int) { return true; }),
         {}, -1},
        {"a key frame lacks its first piece: its GOP is decoded",
         withoutFirstPieceOf(camera(100, 25, 4, 1), [](int n) { return n == 25; }), {}, -1},
        {"a picture held whole, then one whose every piece reads as the same picture",
         withoutFirstPieceOf(camera(60, 25, 4, 3), [](int n) { return n == 10 || n == 11; }), {}, -1},
        {"after a cut, a key frame without its first piece ends the skip", cutThenKeyWithoutStart(), gopAfterCut, 30},
        {"a clock that stands still: after a cut, a key frame without its first piece ends the skip",
         standingClock(cutThenKeyWithoutStart()), gopAfterCut, 30},
    };
    for (const LostStartCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> piecesOf;
        for (const Piece& p : c.pieces) {
            if (piecesOf.size() <= static_cast<std::size_t>(p.picture)) piecesOf.resize(p.picture + 1u);
            ++piecesOf[static_cast<std::size_t>(p.picture)];
        }
        const Decoded d = play(c.pieces);
        std::vector<int> decoded;
        for (const std::vector<int>& unit : d.units) {
            ASSERT_FALSE(unit.empty());
            // Never two pictures in one unit; a picture all the pieces that came of it.
            const int pieces = unit[0] == c.cutPicture ? 1 : piecesOf[static_cast<std::size_t>(unit[0])];
            EXPECT_EQ(unit, std::vector<int>(static_cast<std::size_t>(pieces), unit[0]));
            decoded.push_back(unit[0]);
        }
        std::vector<int> expected;
        for (int n = 0; n < static_cast<int>(piecesOf.size()); ++n)
            if (c.notDecoded.count(n) == 0) expected.push_back(n);
        EXPECT_EQ(decoded, expected);
        EXPECT_EQ(d.cuts, c.cutPicture >= 0 ? 1 : 0);
    }
}

}  // namespace
