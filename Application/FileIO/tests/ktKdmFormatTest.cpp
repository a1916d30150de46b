/*
 * Writes layered documents in the KDM format, reads them back and compares, and checks that
 * damaged or shortened files are refused with a reason. The checked-in sample pins the layout byte
 * for byte: one test reads its header field by field, and the damage cases overwrite some of those
 * same positions with put32(). Places that depend on content are found by searching, find() for a
 * compressed pixel block and replaceOnce() for marked layer offsets. A refused read must leave the
 * caller's document or info as it was.
 */
#include "Application/FileIO/ktKdmFormat.h"

#include "Application/FileIO/ktDataStream.h"
#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace fixtures;

namespace {

const std::string kSample = std::string(KT_TEST_DATA_DIR) + "/small.kdm";

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& bytes) {
    // size goes in as the room available and comes back as the bytes used. Level 6 has to match
    // the stream in the sample, because find() looks for these exact bytes.
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

/// The position of the first occurrence of `needle`.
size_t find(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    EXPECT_NE(it, hay.end());
    // Without a match this is hay.size(), after a recorded failure.
    return size_t(it - hay.begin());
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    // Big-endian, as the header stores its numbers; it overwrites four bytes in place, so at + 3
    // has to lie inside the vector.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(v >> (24 - 8 * i));
}

ktLayeredDocument withoutComposite(ktLayeredDocument d) {
    d.composite = ktDocumentImage();
    return d;
}

} // namespace

TEST(ktKdm, RoundTripKeepsWhatTheLayeredTiffKeeps) {
    TempFolder folder("kdm_roundtrip");
    const ktLayeredDocument original = withoutComposite(richDocument());
    const std::string path = folder.file("rich.kdm");
    ktString::CString error;
    ktUtil::TaskProgress progress;
    ASSERT_TRUE(ktKdm::write(original, u8(path), &progress, error)) << error.asChar();
    EXPECT_EQ(progress.state(), 0);
    EXPECT_EQ(progress.value(), 1.0f);
    EXPECT_EQ(folder.list(), std::vector<std::string>{"rich.kdm"});
    EXPECT_TRUE(ktKdm::hasSignature(u8(path)));

    ktLayeredDocument back;
    ASSERT_TRUE(ktKdm::read(u8(path), back, nullptr, error)) << error.asChar();
    expectSameDocument(original, back);
    EXPECT_STREQ(back.info.artist.asChar(), "An Artist");
    EXPECT_STREQ(back.info.pageName.asChar(), "page one");
    // Different values across and down would show the two being swapped.
    EXPECT_EQ(back.info.xResolution, 300.0f);
    EXPECT_EQ(back.info.yResolution, 150.0f);

    ImageFileInfo info;
    ASSERT_TRUE(ktKdm::readInfo(u8(path), info, error));
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.layerCount, int32_t(original.layers.size()));
}

TEST(ktKdm, TheCheckedInFileReadsAsDocumentedAndIsWrittenByteForByte) {
    const std::vector<uint8_t> file = readFile(kSample);
    ASSERT_FALSE(file.empty());
    // The header as docs/formats/kdm.md lays it out.
    ktDataStream in(file.data(), file.size());
    char magic[4];
    in.readBytes(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "KDMF");
    // Each read moves on by its size, which gives the positions used further down: 4 + 2 = 6 for
    // the width, and 6 + 4 + 4 + 4 + 4 + 1 = 23 for the layer count.
    EXPECT_EQ(in.readUInt16(), 1);
    EXPECT_EQ(in.readUInt32(), 5u);
    EXPECT_EQ(in.readUInt32(), 4u);
    EXPECT_EQ(in.readFloat(), 96.0f);
    EXPECT_EQ(in.readFloat(), 96.0f);
    EXPECT_EQ(in.readUInt8(), 2);
    EXPECT_EQ(in.readUInt32(), 4u);
    EXPECT_EQ(in.readInt32(), 1);

    ktLayeredDocument back;
    ktString::CString error;
    ASSERT_TRUE(ktKdm::read(u8(kSample), back, nullptr, error)) << error.asChar();
    expectSameDocument(kdmSample(), back);

    std::vector<uint8_t> written;
    // Equality includes the compressed blocks, so a change in how they are compressed can fail
    // here as well.
    ASSERT_TRUE(ktKdm::writeToMemory(kdmSample(), written, error));
    EXPECT_TRUE(written == file) << "the writer no longer reproduces tests/data/small.kdm";
}

TEST(ktKdm, DamagedFilesFailWithAReason) {
    const std::vector<uint8_t> valid = readFile(kSample);
    ASSERT_FALSE(valid.empty());
    // The paint layer's pixels: a zlib block of two rows of two pixels.
    const ktLayeredDocument sample = kdmSample();
    // Rebuilds the block's contents, top row first as red, green, blue, alpha, from an image that
    // has its bottom row first as blue, green, red, alpha.
    std::vector<uint8_t> rows(16);
    const ktDocumentImage& paint = sample.layers[0].image;
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 2; ++x) {
            const uint8_t* p = paint.row(1 - r) + x * 4;
            uint8_t* q = &rows[size_t(r * 8 + x * 4)];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    // The three 32-bit numbers before the stream are the block count at block - 12, the stored
    // length at block - 8 and the expanded length, 16, at block - 4.
    const size_t block = find(valid, zlibOf(rows));

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Layer counts of 5, 3 and 0 contradict the sample's 4 layers, and an expanded length of 15
    // contradicts the 16 bytes of pixels; 0x80000000 would be negative as a signed number.
    const Case cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"newer layout version", [](auto& b) { b[5] = 2; }},
        {"zero width", [](auto& b) { put32(b, 6, 0); }},
        {"width of 40000", [](auto& b) { put32(b, 6, 40000); }},
        {"layer count of 2^31", [](auto& b) { put32(b, 23, 0x80000000u); }},
        {"layer count one too many", [](auto& b) { put32(b, 23, 5); }},
        {"layer count of 0 before the layers' data", [](auto& b) { put32(b, 23, 0); }},
        {"layer count one too few", [](auto& b) { put32(b, 23, 3); }},
        {"data past the last layer", [](auto& b) { b.insert(b.end(), 16, 0); }},
        {"note longer than the file", [](auto& b) { put32(b, 47, 0x7FFFFFFF); }},
        {"stored length past the file", [&](auto& b) { put32(b, block - 8, 0x7FFFFFFF); }},
        {"expanded length wrong", [&](auto& b) { put32(b, block - 4, 15); }},
        {"block count wrong", [&](auto& b) { put32(b, block - 12, 2); }},
        {"damaged zlib stream", [&](auto& b) { b[block + 3] ^= 0xFF; }},
        {"zlib block that expands past its length",
         [&](auto& b) {
             // The stream now expands to 64 bytes while the expanded length still says 16. Its
             // stored length is corrected below, so that the mismatch shows only when the block is
             // inflated.
             std::vector<uint8_t> longer = rows;
             longer.resize(64, 9);
             const std::vector<uint8_t> stream = zlibOf(longer);
             // find() matched the whole old stream, so compressing rows again gives its length.
             const uint32_t oldSize = uint32_t(zlibOf(rows).size());
             b.erase(b.begin() + long(block), b.begin() + long(block + oldSize));
             b.insert(b.begin() + long(block), stream.begin(), stream.end());
             put32(b, block - 8, uint32_t(stream.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        c.damage(bytes);
        ktLayeredDocument d;
        // A mark that differs from the sample's width of 5, to show that a failed read doesn't
        // touch the document.
        d.width = 7;
        ktString::CString error;
        EXPECT_FALSE(ktKdm::readFromMemory(bytes.data(), bytes.size(), d, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(d.width, 7);
        EXPECT_TRUE(d.layers.empty());
    }
}

TEST(ktKdm, EveryCutOfAValidFileFailsCleanly) {
    const std::vector<uint8_t> valid = readFile(kSample);
    ASSERT_FALSE(valid.empty());
    // Stops short of the full size, at which the file is valid.
    for (size_t length = 0; length < valid.size(); ++length) {
        ktLayeredDocument d;
        ktString::CString error;
        EXPECT_FALSE(ktKdm::readFromMemory(valid.data(), length, d, error)) << length;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(d.layers.empty());
    }
}

// The information read refuses a header whose layer count of 0 disagrees
// with the layers' data that follows, as the full read does.
TEST(ktKdm, InfoOfAFileWhoseLayerCountDisagreesWithItsDataIsRefused) {
    TempFolder folder("kdm_info_count");
    std::vector<uint8_t> bytes = readFile(kSample);
    ASSERT_FALSE(bytes.empty());
    put32(bytes, 23, 0);
    const std::string path = folder.file("zero.kdm");
    writeFile(path, bytes);
    ImageFileInfo info;
    info.width = 7;
    ktString::CString error;
    EXPECT_FALSE(ktKdm::readInfo(u8(path), info, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(info.width, 7);
}

// A layer offset must keep the layer within reach of the canvas: a file
// whose offset lies beyond it is refused with a reason, one at the edge of
// reach reads back as written, and the composite of what reads is made.
TEST(ktKdm, LayerOffsetsBeyondReachAreRefused) {
    const struct {
        const char* name;
        float x;
        float y;
        bool reads;
    } cases[] = {
        {"at the edge of reach", kDocumentFarthestOffset, -kDocumentFarthestOffset, true},
        {"fractional, near", -3.5f, 12.25f, true},
        {"twice the reach across", 2 * kDocumentFarthestOffset, 0.0f, false},
        {"far beyond any integer, upward", 0.0f, 1.47574e+20f, false},
        {"the largest float to the left", -std::numeric_limits<float>::max(), 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The writers refuse such a layer: it is written at a marked place
        // and the file's bytes moved there.
        constexpr float kMarkX = 1234.5f, kMarkY = -4321.25f;
        // Both marks are exact as floats, so the four bytes to look for are certain.
        ktLayeredDocument original = withoutComposite(kdmSample());
        original.layers[0].offsetX = kMarkX;
        original.layers[0].offsetY = kMarkY;
        std::vector<uint8_t> bytes;
        ktString::CString error;
        ASSERT_TRUE(ktKdm::writeToMemory(original, bytes, error)) << error.asChar();
        // The writer accepts the marked place, so a refusal by the reader comes from the patched
        // offset alone.
        ASSERT_TRUE(replaceOnce(bytes, kMarkX, c.x));
        ASSERT_TRUE(replaceOnce(bytes, kMarkY, c.y));
        original.layers[0].offsetX = c.x;
        original.layers[0].offsetY = c.y;
        ktLayeredDocument back;
        // Cleared so that the check below sees only what the read reports.
        error = ktString::CString();
        EXPECT_EQ(ktKdm::readFromMemory(bytes.data(), bytes.size(), back, error), c.reads);
        EXPECT_EQ(error.isEmpty(), c.reads) << error.asChar();
        if (c.reads) {
            expectSameDocument(original, back);
            // Flattening has to give a picture even when the layer lies at the edge of reach.
            EXPECT_FALSE(back.flatten().isEmpty());
        } else {
            EXPECT_TRUE(back.layers.empty());
        }
    }
}
