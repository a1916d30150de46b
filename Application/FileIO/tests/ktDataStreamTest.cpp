/*
 * Exercises ktDataStream over memory and over an open C file, with numbers in big-endian order and
 * texts and blocks led by a 32-bit byte count. What one stream writes, a second reads back in the
 * same order, since the bytes carry no type marks. A read that cannot be met is expected to throw
 * ReadError.
 */
#include "Application/FileIO/ktDataStream.h"

#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace fixtures;

TEST(ktDataStream, WritesAndReadsBigEndianValues) {
    ktDataStream out;
    out.writeUInt8(0xAB);
    out.writeInt8(-2);
    out.writeUInt16(0x1234);
    out.writeInt16(-3);
    out.writeUInt32(0xDEADBEEF);
    out.writeInt32(-5);
    out.writeFloat(1.5f);
    out.writeText("h\xc3\xa9");
    const uint8_t block[3] = {7, 8, 9};
    out.writeBlock(block, 3);
    EXPECT_TRUE(out.good());
    // Negative values are in two's complement, so -3 in 16 bits is FF FD. The text counts 3 bytes
    // because its accented letter takes two in UTF-8, and no terminator follows.
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{0xAB, 0xFE, 0x12, 0x34, 0xFF, 0xFD, 0xDE, 0xAD,
                                                 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFB, 0x3F, 0xC0,
                                                 0x00, 0x00, 0,    0,    0,    3,    'h',  0xC3,
                                                 0xA9, 0,    0,    0,    3,    7,    8,    9}));

    const std::vector<uint8_t> bytes = out.bytes();
    ktDataStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.readUInt8(), 0xAB);
    EXPECT_EQ(in.readInt8(), -2);
    EXPECT_EQ(in.readUInt16(), 0x1234);
    EXPECT_EQ(in.readInt16(), -3);
    EXPECT_EQ(in.readUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(in.readInt32(), -5);
    EXPECT_EQ(in.readFloat(), 1.5f);
    EXPECT_STREQ(in.readText().asChar(), "h\xc3\xa9");
    // The argument is an upper bound; the stored count of 3 decides how many bytes come back.
    EXPECT_EQ(in.readBlock(16), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(ktDataStream, ReadsPastTheEndOrOverTheLimitThrow) {
    // Read as a text or block, this announces 9 bytes but holds only 2 after the count.
    const uint8_t bytes[] = {0, 0, 0, 9, 'a', 'b'};
    const struct {
        const char* name;
        void (*read)(ktDataStream&);
    } cases[] = {
        {"32-bit value of 2 bytes", [](ktDataStream& s) { s.skip(4), s.readUInt32(); }},
        {"text longer than the data", [](ktDataStream& s) { s.readText(); }},
        {"text over its limit", [](ktDataStream& s) { s.readText(4); }},
        {"block longer than the data", [](ktDataStream& s) { s.readBlock(100); }},
        {"skip past the end", [](ktDataStream& s) { s.skip(7); }},
        {"seek past the end", [](ktDataStream& s) { s.seek(7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ktDataStream in(bytes, sizeof bytes);
        EXPECT_THROW(c.read(in), ktDataStream::ReadError);
    }
    // The cast selects the memory constructor; a bare nullptr with 0 would fit the FILE
    // constructor equally well.
    ktDataStream empty(static_cast<const void*>(nullptr), 0);
    EXPECT_THROW(empty.readUInt8(), ktDataStream::ReadError);
}

TEST(ktDataStream, FilesAreReadAndWrittenFromTheirPositionAndLengthsPatched) {
    TempFolder folder("datastream");
    const std::string path = folder.file("data.bin");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("xy", file);
    {
        ktDataStream out(file, true);
        const size_t at = out.position();
        out.writeUInt32(0);
        out.writeText("abc");
        out.patchUInt32(at, 42);
        EXPECT_TRUE(out.good());
    }
    std::fclose(file);
    EXPECT_EQ(readFile(path),
              (std::vector<uint8_t>{'x', 'y', 0, 0, 0, 42, 0, 0, 0, 3, 'a', 'b', 'c'}));

    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fgetc(file), 'x');
    {
        ktDataStream in(file, false);
        // The file holds 13 bytes and one is already consumed, so size and seek count from the
        // position at construction: seek(1) lands on file offset 2, where the patched 42 begins.
        EXPECT_EQ(in.size(), 12u);
        in.seek(1);
        EXPECT_EQ(in.readUInt32(), 42u);
        EXPECT_STREQ(in.readText().asChar(), "abc");
        EXPECT_THROW(in.readUInt8(), ktDataStream::ReadError);
    }
    std::fclose(file);
}
