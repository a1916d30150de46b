/*
 * Checks ktPsd from three sides: documents must survive being written and read back, unsupported
 * or damaged bytes must be refused with a message, and ImageMagick must agree with ktPsd on
 * layers, places and colours. The refusal tests build a valid file in memory with psdBytes,
 * overwrite single fields at known offsets and hand the result to readFromMemory. The ImageMagick
 * tests run its command-line tools on files in a TempFolder, so those tools have to be installed.
 * Images here keep the bottom row first and premultiplied blue, green, red, alpha, while
 * ImageMagick reports the top row first in straight red, green, blue, alpha; the comparisons
 * convert between the two.
 */
#include "Application/FileIO/ktPsdFormat.h"

#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <functional>
#include <regex>
#include <sstream>

using namespace fixtures;

namespace {

// Writes the document to memory and returns the bytes. A write that fails is recorded with EXPECT,
// because an ASSERT cannot be used in a function that returns a value; the caller then goes on
// with whatever bytes there are. The default compression is zip with prediction, so tests that
// name none exercise that path.
std::vector<uint8_t>
psdBytes(const ktLayeredDocument& d,
         ktPsd::ChannelCompression compression = ktPsd::ChannelCompression::ZipPredicted) {
    std::vector<uint8_t> bytes;
    ktString::CString error;
    EXPECT_TRUE(ktPsd::writeToMemory(d, bytes, error, compression)) << error.asChar();
    return bytes;
}

/// The position of the blend signature of the first layer record.
size_t firstBlendSignature(const std::vector<uint8_t>& bytes) {
    // The search covers eight characters and leaves out the terminating zero, which is not in the
    // file. It matches the signature together with the normal blend key, so the first layer must
    // be in normal mode; image resources also begin with 8BIM, and the signature alone could stop
    // at one of those.
    const char sig[] = "8BIMnorm";
    const auto it = std::search(bytes.begin(), bytes.end(), sig, sig + 8);
    EXPECT_NE(it, bytes.end());
    return size_t(it - bytes.begin());
}

// A canvas of 5 by 4 with one layer of 3 by 2 moved one pixel to the right, so its record has left
// 1 and right 4. The damage tests patch those bounds, and the small size keeps the test that tries
// every file length quick.
ktLayeredDocument tinyDocument() {
    ktLayeredDocument d;
    d.width = 5;
    d.height = 4;
    ktDocumentLayer a;
    a.name = "a";
    a.image = patternImage(3, 2, 1);
    a.offsetX = 1;
    d.layers = {a};
    d.currentLayer = 0;
    return d;
}

} // namespace

TEST(ktPsd, RoundTripOfEveryChannelCompression) {
    const ktLayeredDocument original = psdDocument();
    // Pixels and layers are compared with what psdKept returns, not with the original, while the
    // layer count further down is checked against the original: no layer may be dropped on the
    // way.
    const ktLayeredDocument expected = psdKept(original);
    const struct {
        const char* name;
        ktPsd::ChannelCompression compression;
    } cases[] = {
        {"raw", ktPsd::ChannelCompression::Raw},
        {"run-length", ktPsd::ChannelCompression::RunLength},
        {"zip", ktPsd::ChannelCompression::Zip},
        {"zip with prediction", ktPsd::ChannelCompression::ZipPredicted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass writes the same document anew, so a difference that appears under one name
        // only points at that compression.
        const std::vector<uint8_t> bytes = psdBytes(original, c.compression);
        ktLayeredDocument back;
        ktString::CString error;
        ASSERT_TRUE(ktPsd::readFromMemory(bytes.data(), bytes.size(), back, error))
            << error.asChar();
        expectSameDocument(expected, back);
        EXPECT_EQ(back.info.xResolution, 72.0f);
        EXPECT_EQ(back.info.resolutionUnit, 2);
        EXPECT_EQ(back.info.layerCount, int32_t(original.layers.size()));
    }
}

// Uses the document with masks, stencils, texts and notes, and goes through real files. The layers
// must come back as plain paint layers in the same number and order, with their names and pixels,
// but with no text object and no note.
TEST(ktPsd, KindsTextsAndNotesItCannotHoldKeepTheirPixelsAndNames) {
    TempFolder folder("psd_rich");
    const ktLayeredDocument rich = richDocument();
    const std::string path = folder.file("rich.psd");
    ktString::CString error;
    ktUtil::TaskProgress progress;
    ASSERT_TRUE(ktPsd::write(rich, u8(path), &progress, error)) << error.asChar();
    EXPECT_EQ(progress.state(), 0);
    // The finished file must be the only entry in the folder, so a temporary file left behind by
    // the write would fail here.
    EXPECT_EQ(folder.list(), std::vector<std::string>{"rich.psd"});
    EXPECT_TRUE(ktPsd::hasSignature(u8(path)));

    ktLayeredDocument back;
    ASSERT_TRUE(ktPsd::read(u8(path), back, nullptr, error)) << error.asChar();
    ASSERT_EQ(back.layers.size(), rich.layers.size());
    for (size_t i = 0; i < rich.layers.size(); ++i) {
        const ktDocumentLayer& a = rich.layers[i];
        const ktDocumentLayer& b = back.layers[i];
        SCOPED_TRACE(a.name.asChar());
        EXPECT_STREQ(a.name.asChar(), b.name.asChar());
        EXPECT_EQ(b.kind, ktLayerKind::Paint);
        EXPECT_FALSE(b.text.has_value());
        EXPECT_TRUE(b.note.isEmpty());
        // Four-channel layers must match byte for byte. A layer with one channel comes back with
        // four, so its sample p is looked up at byte p * 4 + 3: sample 5 is compared with byte 23.
        if (a.image.channels == 4)
            EXPECT_TRUE(a.image.pixels == b.image.pixels);
        else // coverage comes back as the alpha of the overlay colour
            for (size_t p = 0; p < a.image.pixels.size(); ++p)
                EXPECT_EQ(b.image.pixels[p * 4 + 3], a.image.pixels[p]);
    }
    EXPECT_TRUE(back.note.isEmpty());
    expectSameImage(rich.composite, back.composite);
    // The two resolutions differ, so a reader that swapped them or copied one into the other would
    // be noticed.
    EXPECT_EQ(back.info.xResolution, 300.0f);
    EXPECT_EQ(back.info.yResolution, 150.0f);

    // readInfo is asked separately, as it has to find the size and the layer count without being
    // given a document to fill.
    ImageFileInfo info;
    ASSERT_TRUE(ktPsd::readInfo(u8(path), info, error));
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.layerCount, int32_t(rich.layers.size()));
}

TEST(ktPsd, AFileWithoutLayersReadsAsOneLayerOfItsImageData) {
    ktLayeredDocument flat;
    // The document has a composite and no layers. The reader still has to give one layer, made
    // from the merged image, and select it, so that a caller finds something to edit.
    flat.width = 6;
    flat.height = 3;
    flat.composite = patternImage(6, 3, 4);
    const std::vector<uint8_t> bytes = psdBytes(flat);
    ktLayeredDocument back;
    ktString::CString error;
    ASSERT_TRUE(ktPsd::readFromMemory(bytes.data(), bytes.size(), back, error)) << error.asChar();
    ASSERT_EQ(back.layers.size(), 1u);
    expectSameImage(flat.composite, back.layers[0].image);
    EXPECT_EQ(back.currentLayer, 0);
}

// Patches the header of a valid file. The channel count lies at byte 12, height at 14, width at
// 18, depth at 22 and mode at 24, all big-endian, and the version at byte 4.
TEST(ktPsd, OtherModesAndDepthsAreRefusedAndUnknownBlendKeysReadAsNormal) {
    const std::vector<uint8_t> valid = psdBytes(tinyDocument());
    const struct {
        const char* name;
        // Where the replacement bytes start. A longer run covers neighbouring fields as well: the
        // CMYK case starts at 12 and writes 3 channels, height 4, width 5, depth 8 and mode 4,
        // which keeps the size of the tiny document and changes only the channel count and the
        // mode.
        size_t at;
        std::vector<uint8_t> bytes;
        // A part of the message that names the cause. Checking it proves that the file was refused
        // for this reason and not for some other damage the patch did.
        const char* says;
    } refusals[] = {
        {"Lab", 24, {0, 9}, "Lab"},
        {"bitmap", 24, {0, 0}, "bitmap"},
        {"duotone", 24, {0, 8}, "duotone"},
        {"32 bits", 22, {0, 32}, "32 bits"},
        {"indexed of 16 bits", 22, {0, 16, 0, 2}, "indexed document has 8 bits"},
        {"CMYK of three channels", 12, {0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 8, 0, 4}, "four channels"},
        {"PSB", 4, {0, 2}, "PSB"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = valid;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.at));
        ktLayeredDocument d;
        ktString::CString error;
        EXPECT_FALSE(ktPsd::readFromMemory(bytes.data(), bytes.size(), d, error));
        EXPECT_NE(std::string(error.asChar()).find(c.says), std::string::npos) << error.asChar();
    }
    std::vector<uint8_t> bytes = valid;
    // Skips the four signature bytes and overwrites only the key. The new key has the same length,
    // so the fields after it stay where they were, and the file must still open with the layer in
    // normal mode.
    std::memcpy(&bytes[firstBlendSignature(bytes) + 4], "hLit", 4);
    ktLayeredDocument d;
    ktString::CString error;
    ASSERT_TRUE(ktPsd::readFromMemory(bytes.data(), bytes.size(), d, error)) << error.asChar();
    EXPECT_EQ(d.layers[0].blendMode, kBlendNormal);
}

// Each case breaks one thing in a valid file and expects the read to fail with a message and to
// leave the target document alone.
TEST(ktPsd, DamagedFilesFailWithAReason) {
    const ktLayeredDocument doc = tinyDocument();
    const std::vector<uint8_t> zip = psdBytes(doc);
    // The run-length file is patched at offsets found in the zip file. That works because the
    // compression changes the values of the channel lengths and the data after the records, not
    // the size of anything in front of them.
    const std::vector<uint8_t> rle = psdBytes(doc, ktPsd::ChannelCompression::RunLength);
    const size_t blend = firstBlendSignature(zip);
    // The record: bounds (16), channel count (2), four channels (6 each).
    const size_t record = blend - 16 - 2 - 24;
    // Stores a 32-bit value with the highest byte first, as the format does: 40000 is 0x9C40 and
    // becomes 00 00 9C 40.
    const auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    // The layer count sits before the first record.
    const size_t count = record - 2;
    // The base is a pointer to one of the two valid files, and the damage is done to a copy, so no
    // case sees the changes of another.
    struct Case {
        const char* name;
        const std::vector<uint8_t>* base;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Header offsets are 18 for the width, 26 for the length of the colour data and, as that block
    // is empty in an RGB file, 30 for the length of the resources. In the layer record the left
    // edge is at 4, the right edge at 12 and the first channel's length at 20, after its two-byte
    // id. The length of the extra data is 12 bytes past the blend signature. A left edge of 100
    // against a right edge of 4 gives a width of -96, and 0x7F in the high byte of the layer count
    // asks for at least 32512 layers.
    const Case cases[] = {
        {"zero width", &zip, [&](auto& b) { put32(b, 18, 0); }},
        {"width of 40000", &zip, [&](auto& b) { put32(b, 18, 40000); }},
        {"colour data past the file", &zip, [&](auto& b) { put32(b, 26, 0x7FFFFFFF); }},
        {"resources past the file", &zip, [&](auto& b) { put32(b, 30, 0x7FFFFFF0); }},
        {"layer count too large", &zip, [&](auto& b) { b[count] = 0x7F; }},
        {"layer wider than allowed", &zip, [&](auto& b) { put32(b, record + 12, 40000); }},
        {"layer of negative width", &zip, [&](auto& b) { put32(b, record + 4, 100); }},
        {"channel longer than its section", &zip,
         [&](auto& b) { put32(b, record + 18 + 2, 0x7FFFFFFF); }},
        {"layer extra data past the file", &zip,
         [&](auto& b) { put32(b, blend + 12, 0x7FFFFFF0); }},
        {"zip channel that expands past its pixels", &zip,
         [&](auto& b) {
             // One pixel wide now: the streams still expand to three bytes a
             // row.
             put32(b, record + 4, 0);
             put32(b, record + 12, 1);
         }},
        {"run-length row past its width", &rle,
         [&](auto& b) {
             // One pixel wide now: the rows still unpack to three bytes.
             put32(b, record + 12, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = *c.base;
        c.damage(bytes);
        ktLayeredDocument d;
        // A value that no file here has. If it is still 7 after the failure and there are no
        // layers, the reader did not fill the caller's document halfway.
        d.width = 7;
        ktString::CString error;
        EXPECT_FALSE(ktPsd::readFromMemory(bytes.data(), bytes.size(), d, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(d.width, 7);
        EXPECT_TRUE(d.layers.empty());
    }
}

// Tries each length from zero up to one byte short of the whole file, for a zip and a run-length
// file. Even the loss of the last byte must be an error, because the merged image runs to the end
// of the file and would be incomplete.
TEST(ktPsd, EveryCutOfAValidFileFailsCleanly) {
    for (auto compression :
         {ktPsd::ChannelCompression::ZipPredicted, ktPsd::ChannelCompression::RunLength}) {
        const std::vector<uint8_t> valid = psdBytes(tinyDocument(), compression);
        for (size_t length = 0; length < valid.size(); ++length) {
            ktLayeredDocument d;
            ktString::CString error;
            // The reader is given the full buffer's address with a shorter length, so it has to go
            // by the length alone. The length is printed on failure to show where the cut was.
            EXPECT_FALSE(ktPsd::readFromMemory(valid.data(), length, d, error)) << length;
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(d.layers.empty());
        }
    }
}

TEST(ktPsd, ImageMagickSeesTheCompositeAndEachLayer) {
    TempFolder folder("psd_magick");
    ktLayeredDocument d = psdDocument();
    // Gives the layers short, distinct names made from their index (L0, L1 and so on), which come
    // back as ImageMagick's labels and can be compared as plain text between the bars.
    for (ktDocumentLayer& layer : d.layers)
        layer.name = ktString::CString(("L" + std::to_string(&layer - d.layers.data())).c_str());
    const std::string path = folder.file("doc.psd");
    ktString::CString error;
    ASSERT_TRUE(ktPsd::write(d, u8(path), nullptr, error)) << error.asChar();

    std::string out;
    // Prints one line per image with label, width, height and signed offsets. Error output is
    // thrown away so that warnings do not mix with the lines parsed below.
    ASSERT_EQ(run(tool("identify") + " -format '%l|%w|%h|%X|%Y\\n' " + path + " 2>/dev/null", &out),
              0);
    std::vector<std::string> lines;
    std::istringstream list(out);
    for (std::string line; std::getline(list, line);)
        lines.push_back(line);
    // ImageMagick shows a layered PSD as the merged picture followed by the layers, hence one line
    // more than there are layers, and layer i at line i + 1. The label of the merged picture is
    // not checked, only its size and place.
    ASSERT_EQ(lines.size(), d.layers.size() + 1) << out;
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|40|24|+0|+0");
    for (size_t i = 0; i < d.layers.size(); ++i) {
        SCOPED_TRACE(i);
        const ktDocumentLayer& layer = d.layers[i];
        // Offsets in the document count from the bottom of the canvas, and ImageMagick's from the
        // top. On a canvas 10 high, a layer 2 high with offset 5 has its top at 10 - 5 - 2 = 3.
        const int top = d.height - int(layer.offsetY) - layer.image.height;
        std::ostringstream want;
        // A plus sign is written by hand for zero and above, as ImageMagick prints it; negative
        // numbers bring their own sign.
        want << layer.name.asChar() << "|" << layer.image.width << "|" << layer.image.height << "|"
             << (layer.offsetX >= 0 ? "+" : "") << int(layer.offsetX) << "|"
             << (top >= 0 ? "+" : "") << top;
        EXPECT_EQ(lines[i + 1], want.str());
        // The pixel at the layer's top-left corner.
        ASSERT_EQ(run(tool("convert") + " '" + path + "[" + std::to_string(i + 1) +
                          "]' -format '%[fx:int(255*u.r+0.5)],%[fx:int(255*u.g+0.5)],"
                          "%[fx:int(255*u.b+0.5)],%[fx:int(255*u.a+0.5)]' info: 2>/dev/null",
                      &out),
                  0);
        // Rows start at the bottom, so the top-left corner is the first pixel of the last row.
        const uint8_t* p = layer.image.row(layer.image.height - 1);
        int got[4] = {};
        ASSERT_EQ(std::sscanf(out.c_str(), "%d,%d,%d,%d", &got[0], &got[1], &got[2], &got[3]), 4)
            << out;
        // ImageMagick folds the layer's opacity into its alpha.
        const uint8_t a = p[3];
        EXPECT_NEAR(got[3], a * layer.opacity, 1.0);
        // A fully transparent pixel has no colour to recover, and the division by alpha below
        // would be a division by zero.
        if (a != 0) {
            // Undoes the premultiplication with rounding to nearest: colour 64 at alpha 128 gives
            // (16320 + 64) / 128 = 128. The result is capped at 255.
            const auto straight = [a](uint8_t c) { return std::min(255, (c * 255 + a / 2) / a); };
            EXPECT_EQ(got[0], straight(p[2]));
            EXPECT_EQ(got[1], straight(p[1]));
            EXPECT_EQ(got[2], straight(p[0]));
        }
    }
}

// The merged image of a layered file holds its colour laid over white, as
// readers of the format expect it: ImageMagick's composite shows the
// half-transparent pixels in the colour the layer has, and so does the
// composite read back here.
TEST(ktPsd, TheMergedImageShowsTransparentPixelsInTheirColourToOtherReaders) {
    TempFolder folder("psd_merged");
    const struct {
        uint8_t red, green, blue, alpha; // straight
    } pixels[] = {
        {32, 32, 32, 128}, {200, 40, 10, 64}, {255, 255, 255, 255},
        {0, 90, 255, 200}, {12, 34, 56, 16},
    };
    // The canvas is one pixel high with one sample in each column, so a column number picks out a
    // case both here and in ImageMagick's crop.
    const int count = int(std::size(pixels));
    ktLayeredDocument d;
    d.width = count;
    d.height = 1;
    ktDocumentLayer layer;
    layer.name = "only";
    ktString::CString error;
    ASSERT_TRUE(layer.image.allocate(count, 1, 4, error));
    for (int x = 0; x < count; ++x) {
        const auto& p = pixels[x];
        // Premultiplies with rounding: 200 at alpha 64 gives (12800 + 127) / 255 = 50. Turning
        // that back gives about 199, the kind of loss the tolerance at the end allows for.
        const auto premultiplied = [&](uint8_t c) { return uint8_t((c * p.alpha + 127) / 255); };
        uint8_t* q = layer.image.row(0) + x * 4;
        q[0] = premultiplied(p.blue);
        q[1] = premultiplied(p.green);
        q[2] = premultiplied(p.red);
        q[3] = p.alpha;
    }
    d.layers = {layer};
    d.currentLayer = 0;
    const std::string path = folder.file("merged.psd");
    // The document's composite was left empty, so the merged picture in the file has to be made
    // from the layer.
    ASSERT_TRUE(ktPsd::write(d, u8(path), nullptr, error)) << error.asChar();

    ktLayeredDocument back;
    ASSERT_TRUE(ktPsd::read(u8(path), back, nullptr, error)) << error.asChar();
    ASSERT_EQ(back.composite.width, count);
    for (int x = 0; x < count; ++x) {
        SCOPED_TRACE(x);
        const auto& p = pixels[x];
        // The composite read back must equal the premultiplied layer exactly, so taking the white
        // out again may not cost even one level.
        const uint8_t* ours = back.composite.row(0) + x * 4;
        const uint8_t* layerPixel = layer.image.row(0) + x * 4;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(ours[c], layerPixel[c]) << "channel " << c;

        std::string out;
        // Index 0 selects the merged picture, and the crop cuts out the single column x.
        ASSERT_EQ(run(tool("convert") + " '" + path + "[0]' -crop 1x1+" + std::to_string(x) +
                          "+0 -format '%[fx:int(255*u.r+0.5)],%[fx:int(255*u.g+0.5)],"
                          "%[fx:int(255*u.b+0.5)],%[fx:int(255*u.a+0.5)]' info: 2>/dev/null",
                      &out),
                  0);
        int got[4] = {};
        ASSERT_EQ(std::sscanf(out.c_str(), "%d,%d,%d,%d", &got[0], &got[1], &got[2], &got[3]), 4)
            << out;
        EXPECT_EQ(got[3], p.alpha);
        // Straight colour out of 8-bit premultiplied colour is as near as
        // the alpha allows: a step of 255 / alpha.
        const int slack = 1 + 255 / p.alpha;
        EXPECT_NEAR(got[0], p.red, slack);
        EXPECT_NEAR(got[1], p.green, slack);
        EXPECT_NEAR(got[2], p.blue, slack);
    }
}

TEST(ktPsd, ALayeredPsdWrittenByImageMagickOpensWithNamesPlacesAndPixels) {
    TempFolder folder("psd_from_magick");
    // Writes an opaque PAM file with the top row first. Red rises and green falls with the pixel's
    // number, and blue depends on the seed alone, so the colours tell both the position in the
    // image and which image it is. The largest red here is 7 * 20 + 2 = 142, so nothing wraps.
    const auto pam = [&](const std::string& name, int w, int h, int seed) {
        std::string header = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        std::vector<uint8_t> bytes(header.begin(), header.end());
        for (int i = 0; i < w * h; ++i) {
            bytes.push_back(uint8_t(i * 20 + seed));
            bytes.push_back(uint8_t(200 - i * 10));
            bytes.push_back(uint8_t(seed * 40));
            bytes.push_back(255);
        }
        writeFile(folder.file(name), bytes);
    };
    pam("one.pam", 3, 2, 1);
    pam("two.pam", 2, 4, 2);
    const std::string psd = folder.file("magick.psd");
    // The first image, a transparent canvas of 12 by 10, becomes the merged picture, and the two
    // that follow become layers. The label turns into the layer name and the repage offset into
    // its place, counted from the top-left corner.
    ASSERT_EQ(run(tool("convert") + " -size 12x10 'xc:rgba(10,20,30,0)' \\( " +
                  folder.file("one.pam") + " -set label First -repage +2+3 \\) \\( " +
                  folder.file("two.pam") + " -set label Second -repage +7+1 \\) -depth 8 " + psd +
                  " 2>&1"),
              0);
    ktLayeredDocument d;
    ktString::CString error;
    ASSERT_TRUE(ktPsd::read(u8(psd), d, nullptr, error)) << error.asChar();
    EXPECT_EQ(d.width, 12);
    EXPECT_EQ(d.height, 10);
    ASSERT_EQ(d.layers.size(), 2u);
    const struct {
        const char* name;
        int x, top, w, h, seed;
    } want[] = {{"First", 2, 3, 3, 2, 1}, {"Second", 7, 1, 2, 4, 2}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(want[i].name);
        const ktDocumentLayer& layer = d.layers[size_t(i)];
        EXPECT_STREQ(layer.name.asChar(), want[i].name);
        ASSERT_EQ(layer.image.width, want[i].w);
        ASSERT_EQ(layer.image.height, want[i].h);
        EXPECT_EQ(int(layer.offsetX), want[i].x);
        // Turns the place from the top into one from the bottom. Both layers land on 5: 10 - 3 - 2
        // and 10 - 1 - 4.
        EXPECT_EQ(int(layer.offsetY), 10 - want[i].top - want[i].h);
        for (int p = 0; p < want[i].w * want[i].h; ++p) {
            const int x = p % want[i].w, y = p / want[i].w;
            // Pixel p counts from the top row, so the row is flipped. In the first layer, pixel 4
            // is x 1, y 1 and lies in row 0 with red 81, green 160 and blue 40. Alpha is 255, so
            // premultiplying changes nothing.
            const uint8_t* q = layer.image.row(want[i].h - 1 - y) + x * 4;
            EXPECT_EQ(q[2], uint8_t(p * 20 + want[i].seed));
            EXPECT_EQ(q[1], uint8_t(200 - p * 10));
            EXPECT_EQ(q[0], uint8_t(want[i].seed * 40));
            EXPECT_EQ(q[3], 255);
        }
    }
}

TEST(ktPsd, GreyscaleDocumentsReadAsGreyPixels) {
    TempFolder folder("psd_grey");
    const std::string psd = folder.file("grey.psd"), raw = folder.file("grey.raw");
    ASSERT_EQ(run(tool("convert") + " -size 5x4 gradient:black-white -colorspace gray -depth 8 " +
                  psd + " 2>&1"),
              0);
    // Has ImageMagick dump the merged picture as raw grey, one byte per pixel from the top row
    // down: 5 * 4 = 20 bytes. Those are the expected values.
    ASSERT_EQ(run(tool("convert") + " " + psd + "[0] -depth 8 gray:" + raw + " 2>&1"), 0);
    const std::vector<uint8_t> grey = readFile(raw);
    ASSERT_EQ(grey.size(), 20u);
    ktLayeredDocument d;
    ktString::CString error;
    ASSERT_TRUE(ktPsd::read(u8(psd), d, nullptr, error)) << error.asChar();
    ASSERT_EQ(d.composite.width, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = d.composite.row(3 - y) + x * 4;
            const uint8_t g = grey[size_t(y * 5 + x)];
            EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{g, g, g, 255}));
        }
}

// Documents of 16 bits a channel, in CMYK and indexed, as another program
// writes them (a layer and the merged picture), read as that program shows
// the layer in 8-bit RGB, within a level for the rounding of 16 bits to 8.
// That program cannot read its own indexed documents back: theirs is
// compared with the picture they were made from, whose colours the table
// holds exactly.
TEST(ktPsd, SixteenBitCmykAndIndexedDocumentsReadAsTheirColours) {
    TempFolder folder("psd_modes");
    const struct {
        const char* what;
        const char* options;
        // The mode and depth the header must show. They are checked before reading, because
        // ImageMagick chooses them itself from the options, and a file of another kind would leave
        // the case untested.
        uint16_t mode, depth;
    } cases[] = {
        {"RGB of 16 bits", "-type TrueColor -depth 16", 3, 16},
        {"RGB of 16 bits with alpha",
         "-alpha set -channel A -evaluate set 60% +channel -type TrueColorAlpha -depth 16", 3, 16},
        {"grey of 16 bits", "-colorspace gray -type Grayscale -depth 16", 1, 16},
        {"CMYK", "-colorspace CMYK -type ColorSeparation -depth 8", 4, 8},
        {"CMYK of 16 bits", "-colorspace CMYK -type ColorSeparation -depth 16", 4, 16},
        {"indexed", "-type Palette -depth 8", 2, 8},
    };
    const std::string source = folder.file("source.png"), sourceRaw = folder.file("source.rgba");
    // Multiplies a vertical colour gradient by a grey one turned a quarter, so the picture varies
    // in both directions and flipped rows or swapped columns would show.
    ASSERT_EQ(run(tool("convert") + " -size 7x5 gradient:'#d02010'-'#1040c0' " +
                  "\\( -size 7x5 gradient:'#ffffff'-'#000000' -rotate 90 \\) " +
                  "-compose multiply -composite " + source + " 2>&1"),
              0);
    ASSERT_EQ(run(tool("convert") + " " + source + " -depth 8 rgba:" + sourceRaw + " 2>&1"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string psd = folder.file("doc.psd"), raw = folder.file("doc.rgba");
        ASSERT_EQ(run(tool("convert") + " " + source + " " + c.options + " " + psd + " 2>&1"), 0);
        const std::vector<uint8_t> bytes = readFile(psd);
        ASSERT_GT(bytes.size(), 26u);
        ASSERT_EQ(bytes[24] << 8 | bytes[25], c.mode) << "the document is of the mode";
        ASSERT_EQ(bytes[22] << 8 | bytes[23], c.depth) << "and of the depth";
        if (c.mode == 2) {
            ASSERT_EQ(run("cp " + sourceRaw + " " + raw), 0);
        } else {
            // Index 1 is the layer; index 0 would be the merged picture.
            ASSERT_EQ(run(tool("convert") + " " + psd + "[1] -depth 8 rgba:" + raw + " 2>&1"), 0);
        }
        const std::vector<uint8_t> seen = readFile(raw);
        ASSERT_EQ(seen.size(), 7u * 5u * 4u);
        ktLayeredDocument d;
        ktString::CString error;
        ASSERT_TRUE(ktPsd::read(u8(psd), d, nullptr, error)) << error.asChar();
        ASSERT_EQ(d.width, 7);
        ASSERT_EQ(d.height, 5);
        ASSERT_EQ(d.layers.size(), 1u);
        const ktDocumentImage& image = d.layers[0].image;
        ASSERT_EQ(image.width, 7);
        ASSERT_EQ(image.height, 5);
        int worst = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const uint8_t* q = image.row(4 - y) + x * 4;
                const uint8_t* want = &seen[size_t(y * 7 + x) * 4];
                // Layer pixels are premultiplied blue, green, red, alpha.
                const int a = q[3];
                worst = std::max(worst, std::abs(a - int(want[3])));
                for (int k = 0; k < 3; ++k) {
                    // Brings the expected straight colour to the premultiplied form of the layer,
                    // using the alpha that was read: 208 at alpha 153 gives (31824 + 127) / 255 =
                    // 125. The index 2 - k turns red, green, blue into the stored order.
                    const int premultiplied = (int(want[k]) * a + 127) / 255;
                    worst = std::max(worst, std::abs(int(q[2 - k]) - premultiplied));
                }
            }
        EXPECT_LE(worst, 1) << "as the other program shows it";
        // An opaque layer over the whole canvas is its merged picture too.
        if (c.mode != 2 && !std::strstr(c.what, "alpha")) {
            SCOPED_TRACE("the merged picture");
            expectSameImage(d.composite, image);
        }
    }

    // An indexed document whose colour table is cut short is refused.
    ASSERT_EQ(run(tool("convert") + " " + source + " -type Palette -depth 8 " +
                  folder.file("cut.psd") + " 2>&1"),
              0);
    std::vector<uint8_t> cut = readFile(folder.file("cut.psd"));
    ASSERT_GT(cut.size(), 30u);
    // Sets the length of the colour data to 12 bytes, room for four colours, where an indexed
    // document has 768 for 256 colours of three bytes. The message must name the table, as the
    // shorter length also shifts every section after it.
    cut[26] = cut[27] = cut[28] = 0;
    cut[29] = 12;
    ktLayeredDocument d;
    ktString::CString error;
    EXPECT_FALSE(ktPsd::readFromMemory(cut.data(), cut.size(), d, error));
    EXPECT_NE(std::string(error.asChar()).find("colour table"), std::string::npos)
        << error.asChar();
}
