/*
 * Decodes IFF pictures with ktIlbmPicture and compares the pixels with values known from
 * elsewhere: the netpbm tools, a formula that checked-in files follow, or bytes assembled by hand.
 * chunk() and group() nest into whole files and bmhd() fills the picture header, so damage can be
 * placed at a known byte. pixelAt() turns the bottom-up, premultiplied image into straight colours
 * counted from the top, the form in which expectations are written. iffWalk is also tested
 * directly, with a LIST that shares properties.
 */
#include "Application/FileIO/ktIlbmPicture.h"

#include "Application/FileIO/ktIffChunks.h"
#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

using namespace fixtures;

namespace {

const std::string kData = std::string(KT_TEST_DATA_DIR) + "/";

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

/// A binary PPM (P6) with maxval up to 255, scaled to 0..255.
Ppm parsePpm(const std::vector<uint8_t>& bytes) {
    Ppm ppm;
    std::string head(bytes.begin(), bytes.begin() + long(std::min<size_t>(bytes.size(), 64)));
    std::istringstream in(head);
    std::string magic;
    int maxval = 0;
    in >> magic >> ppm.width >> ppm.height >> maxval;
    EXPECT_EQ(magic, "P6");
    // Exactly one whitespace byte follows maxval. With "P6", "11 6" and "255" on lines of their
    // own the stream stands at 11 after the last number, and the pixels start at 12.
    const size_t start = size_t(in.tellg()) + 1;
    const size_t count = size_t(ppm.width) * ppm.height * 3;
    EXPECT_GE(bytes.size(), start + count);
    ppm.rgb.assign(bytes.begin() + long(start), bytes.begin() + long(start + count));
    // Adding half of maxval rounds to nearest: with maxval 15, a 7 becomes (1785 + 7) / 15 = 119.
    if (maxval != 255)
        for (uint8_t& v : ppm.rgb)
            v = uint8_t((v * 255 + maxval / 2) / maxval);
    return ppm;
}

std::vector<uint8_t> ppmFile(int w, int h, const std::function<void(int, int, uint8_t*)>& colour) {
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t c[3];
            colour(x, y, c);
            bytes.insert(bytes.end(), c, c + 3);
        }
    return bytes;
}

/// Straight red, green, blue, alpha of the picture at (x, y), y from the top.
std::vector<int> pixelAt(const ktDocumentImage& image, int x, int y) {
    // The image keeps its bottom row first, so y from the top maps to height - 1 - y; bytes are
    // blue, green, red, alpha.
    const uint8_t* p = image.row(image.height - 1 - y) + x * 4;
    const int a = p[3];
    // Divides the premultiplied colour by alpha with rounding: 64 at alpha 128 gives (16320 + 64)
    // / 128 = 128. Alpha 0 has no colour to recover and gives 0, and the cap at 255 covers a
    // colour larger than its alpha.
    const auto s = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
    return {s(p[2]), s(p[1]), s(p[0]), a};
}

ktDocumentImage decodeFile(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    ktDocumentImage image;
    ktString::CString error;
    // A failure is recorded without stopping here; the callers' ASSERTs on width and height then
    // end the test before pixels are read.
    EXPECT_TRUE(ktIlbmPicture::decode(bytes.data(), bytes.size(), image, error))
        << path << ": " << error.asChar();
    return image;
}

void be32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (24 - 8 * i)));
}

/// A chunk with its header and pad byte.
std::vector<uint8_t> chunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b(id, id + 4);
    // The size field leaves out the header and the pad byte: three bytes of data give size 3 but
    // take 8 + 3 + 1 = 12 bytes.
    be32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

std::vector<uint8_t> group(const char* kind, const char* type,
                           const std::vector<std::vector<uint8_t>>& parts) {
    // The four type characters count as the group's data, so its size is 4 plus the parts with
    // their headers and pads.
    std::vector<uint8_t> data(type, type + 4);
    for (const auto& p : parts)
        data.insert(data.end(), p.begin(), p.end());
    return chunk(kind, data);
}

/// A 2 x 1 picture of one plane: BMHD, CMAP of black and white, BODY.
std::vector<uint8_t> bmhd(int w, int h, int planes, int masking, int compression) {
    // The 20 bytes of the header chunk's data. Width and height are split into high and low byte,
    // so 40000 becomes 0x9C, 0x40; nothing is checked, which lets tests pass bad values.
    return {uint8_t(w >> 8), uint8_t(w),       uint8_t(h >> 8),      uint8_t(h), 0, 0, 0, 0,
            uint8_t(planes), uint8_t(masking), uint8_t(compression), 0,          0, 0, 1, 1,
            uint8_t(w >> 8), uint8_t(w),       uint8_t(h >> 8),      uint8_t(h)};
}

} // namespace

TEST(ktIlbmPicture, PicturesOfPpmtoilbmReadAsIlbmtoppmSeesThem) {
    TempFolder folder("ilbm_netpbm");
    // Few colours for the palette cases, many for the direct ones.
    const std::vector<uint8_t> few = ppmFile(11, 6, [](int x, int y, uint8_t* c) {
        const int k = (x / 3 + y) % 5;
        const uint8_t table[5][3] = {
            {0, 0, 0}, {255, 0, 0}, {10, 200, 30}, {40, 50, 250}, {250, 250, 250}};
        std::memcpy(c, table[k], 3);
    });
    // Neither 11 nor 19 is a multiple of 16, so plane rows end in padding bits that the decoder
    // must skip.
    const std::vector<uint8_t> many = ppmFile(19, 7, [](int x, int y, uint8_t* c) {
        c[0] = uint8_t(x * 13 + y * 3);
        c[1] = uint8_t(y * 37 + x);
        c[2] = uint8_t((x * x + y * 5) * 3);
    });
    writeFile(folder.file("few.ppm"), few);
    writeFile(folder.file("many.ppm"), many);
    const struct {
        const char* name;
        const char* input;
        const char* options;
        bool transparentRed;
    } cases[] = {
        {"palette, compressed", "few", "", false},
        {"palette, uncompressed", "few", "-nocompress", false},
        {"palette, fixed 8 planes", "few", "-fixplanes 8", false},
        {"24 bits, compressed", "many", "-24force", false},
        {"24 bits, uncompressed", "many", "-24force -nocompress", false},
        {"HAM6", "many", "-ham6", false},
        {"HAM8", "many", "-ham8", false},
        {"HAM6, uncompressed", "many", "-ham6 -nocompress", false},
        {"transparent colour", "few", "-transparent red", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ilbm = folder.file("picture.ilbm"), back = folder.file("back.ppm");
        ASSERT_EQ(run(tool("ppmtoilbm") + " -quiet " + c.options + " " +
                      folder.file(std::string(c.input) + ".ppm") + " > " + ilbm + " 2>/dev/null"),
                  0);
        ASSERT_EQ(run(tool("ilbmtoppm") + " -quiet " + ilbm + " > " + back + " 2>/dev/null"), 0);
        // HAM loses colour, so the reference is what ilbmtoppm makes of the same file, not the
        // picture that went into ppmtoilbm.
        const Ppm expected = parsePpm(readFile(back));
        const ktDocumentImage image = decodeFile(ilbm);
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        // Counting gives one failure for each case instead of one for each wrong pixel.
        int mismatches = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* e = &expected.rgb[(size_t(y) * image.width + x) * 3];
                const std::vector<int> got = pixelAt(image, x, y);
                const bool red = e[0] == 255 && e[1] == 0 && e[2] == 0;
                // ilbmtoppm still delivers the transparent colour as plain red, while the decoder
                // must give alpha 0; pixelAt() reports such a pixel's colour as 0, so only alpha
                // is compared.
                if (c.transparentRed && red) {
                    mismatches += got[3] != 0;
                    continue;
                }
                if (got != std::vector<int>{e[0], e[1], e[2], 255})
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(ktIlbmPicture, CheckedInPicturesCoverPbmThirtyTwoPlanesAndTheMaskPlane) {
    // Each file holds the pattern below; see tests/data/README.
    const auto pattern = [](int x, int y) {
        return std::vector<int>{(x * 40 + y * 10) % 256, (y * 60 + 5) % 256, (x * y * 16) % 256};
    };
    {
        SCOPED_TRACE("pbm");
        const ktDocumentImage image = decodeFile(kData + "chunky.pbm.iff");
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                std::vector<int> want = pattern(x, y);
                want.push_back(255);
                EXPECT_EQ(pixelAt(image, x, y), want) << x << "," << y;
            }
    }
    {
        SCOPED_TRACE("32 planes");
        const ktDocumentImage image = decodeFile(kData + "rgba32.ilbm");
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                std::vector<int> want = pattern(x, y);
                // Opaque where x + y is a multiple of 3, otherwise 20 to 220 by column.
                const int a = (x + y) % 3 == 0 ? 255 : x * 50 + 20;
                want.push_back(a);
                const std::vector<int> got = pixelAt(image, x, y);
                EXPECT_EQ(got[3], a);
                // Premultiplying at low alpha loses colour: red 10 at alpha 20 would be stored as
                // 1 and come back as 13. Colours are therefore compared at full alpha only.
                if (a == 255) {
                    EXPECT_EQ(got, want) << x << "," << y;
                }
            }
    }
    {
        SCOPED_TRACE("mask plane");
        const ktDocumentImage image = decodeFile(kData + "masked.ilbm");
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(pixelAt(image, x, y)[3], (x + y) % 2 ? 0 : 255) << x << "," << y;
        // These colours are this file's own, not the pattern's, which is (0, 5, 0) at (0, 0); both
        // pixels have an even x + y and so are visible.
        EXPECT_EQ(pixelAt(image, 0, 0), (std::vector<int>{0, 0, 255, 255}));
        EXPECT_EQ(pixelAt(image, 2, 0), (std::vector<int>{255, 255, 0, 255}));
    }
}

TEST(ktIlbmPicture, ExtraHalfBriteHalvesTheUpperColours) {
    // Six planes; index 33 is colour 1 at half brightness.
    std::vector<uint8_t> cmap(32 * 3, 0);
    cmap[3] = 200;
    cmap[4] = 101;
    cmap[5] = 50;
    // One pixel of index 33 = planes 0 and 5 set.
    std::vector<uint8_t> body;
    // Each plane row is padded to 16 bits, so one pixel takes two bytes, and 0x80 is the leftmost
    // pixel.
    for (int p = 0; p < 6; ++p) {
        body.push_back(p == 0 || p == 5 ? 0x80 : 0);
        body.push_back(0);
    }
    const std::vector<uint8_t> file =
        group("FORM", "ILBM",
              {chunk("BMHD", bmhd(1, 1, 6, 0, 0)), chunk("CMAP", cmap),
               chunk("CAMG", {0, 0, 0, 0x80}), chunk("BODY", body)});
    ktDocumentImage image;
    ktString::CString error;
    ASSERT_TRUE(ktIlbmPicture::decode(file.data(), file.size(), image, error)) << error.asChar();
    // Halving drops the remainder: 101 becomes 50.
    EXPECT_EQ(pixelAt(image, 0, 0), (std::vector<int>{100, 50, 25, 255}));
}

TEST(IffChunks, ListsShareTheirPropertiesAndOddChunksArePadded) {
    // A LIST whose PROP gives the header and palette of the two pictures in
    // it; the second picture has a chunk of odd size before its BODY.
    const std::vector<uint8_t> one = chunk("BODY", {0x80, 0});
    const std::vector<uint8_t> file =
        group("LIST", "ILBM",
              {group("PROP", "ILBM",
                     {chunk("BMHD", bmhd(1, 1, 1, 0, 0)), chunk("CMAP", {0, 0, 0, 9, 8, 7})}),
               group("FORM", "ILBM", {chunk("ANNO", {'o', 'd', 'd'}), one}),
               group("FORM", "ILBM", {one})});
    struct Seen {
        int forms = 0;
        std::vector<uint32_t> firstChunks;
    } seen;
    // The lambda captures nothing, so the counts travel through the context pointer, which is
    // &seen in the call below.
    const IffFormHandlerEntry handlers[] = {
        {iffId("ILBM"),
         [](const IffForm& form, void* context, ktString::CString&) {
             auto* s = static_cast<Seen*>(context);
             ++s->forms;
             // back() is the form's last own chunk. The first form yields BODY only if the walker
             // steps over the pad byte behind the three bytes of ANNO.
             s->firstChunks.push_back(form.chunks.empty() ? 0 : form.chunks.back().id);
             // The forms hold neither chunk themselves, so the lookup has to fall back on the
             // PROP.
             EXPECT_NE(iffFindChunk(form, iffId("BMHD")), nullptr);
             EXPECT_NE(iffFindChunk(form, iffId("CMAP")), nullptr);
             EXPECT_EQ(iffFindChunk(form, iffId("DPI ")), nullptr);
             return IffVerdict::Continue;
         }},
    };
    ktString::CString error;
    ASSERT_TRUE(iffWalk(file.data(), file.size(), handlers, 1, &seen, error)) << error.asChar();
    EXPECT_EQ(seen.forms, 2);
    EXPECT_EQ(seen.firstChunks, (std::vector<uint32_t>{iffId("BODY"), iffId("BODY")}));

    ktDocumentImage image;
    ASSERT_TRUE(ktIlbmPicture::decode(file.data(), file.size(), image, error)) << error.asChar();
    // Bit 0x80 selects colour 1, the second CMAP entry.
    EXPECT_EQ(pixelAt(image, 0, 0), (std::vector<int>{9, 8, 7, 255}));
}

TEST(ktIlbmPicture, DamagedFilesFailWithAReason) {
    const std::vector<uint8_t> body = {0x80, 0};
    const auto picture = [&](std::vector<uint8_t> header, std::vector<uint8_t> pixels) {
        return group("FORM", "ILBM",
                     {chunk("BMHD", header), chunk("CMAP", {0, 0, 0, 255, 255, 255}),
                      chunk("BODY", pixels)});
    };
    std::vector<uint8_t> deep = picture(bmhd(1, 1, 1, 0, 0), body);
    for (int i = 0; i < 40; ++i)
        deep = group("CAT ", "ILBM", {deep});
    std::vector<uint8_t> pastGroup = picture(bmhd(1, 1, 1, 0, 0), body);
    // Bytes 0 to 11 are FORM, its size and ILBM, 12 to 15 the chunk id; 16 is the high byte of the
    // size, which becomes 0x7F000014.
    pastGroup[16] = 0x7F; // the BMHD size
    std::vector<uint8_t> pastFile = picture(bmhd(1, 1, 1, 0, 0), body);
    // Changes the low byte, so the size claims 58 bytes where 56 follow.
    pastFile[7] += 2; // the FORM size
    // In ByteRun1, 0xFC is -4 and repeats the next byte 5 times, and 4 copies 5 bytes; a one-pixel
    // row holds 2. The picture of three rows needs 6 body bytes and gets 2.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"not IFF", {'J', 'U', 'N', 'K', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}},
        {"chunk past its group", pastGroup},
        {"group past the file", pastFile},
        {"groups nested too deeply", deep},
        {"zero width", picture(bmhd(0, 1, 1, 0, 0), body)},
        {"width of 40000", picture(bmhd(40000, 1, 1, 0, 0), body)},
        {"12 planes", picture(bmhd(1, 1, 12, 0, 0), body)},
        {"unknown compression", picture(bmhd(1, 1, 1, 0, 2), body)},
        {"header cut short", picture({0, 1, 0, 1}, body)},
        {"body short of its rows", picture(bmhd(1, 3, 1, 0, 0), body)},
        {"ByteRun1 run past the row", picture(bmhd(1, 1, 1, 0, 1), {0xFC, 0x55})},
        {"ByteRun1 literal past the row", picture(bmhd(1, 1, 1, 0, 1), {4, 1, 2, 3, 4, 5})},
        {"no body", group("FORM", "ILBM", {chunk("BMHD", bmhd(1, 1, 1, 0, 0))})},
        {"no picture", group("FORM", "8SVX", {chunk("VHDR", {1, 2})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ktDocumentImage image;
        ktString::CString error;
        EXPECT_FALSE(ktIlbmPicture::decode(c.file.data(), c.file.size(), image, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(image.isEmpty());
    }
}

TEST(ktIlbmPicture, EveryCutOfAValidFileFailsCleanly) {
    for (const char* name : {"masked.ilbm", "chunky.pbm.iff", "rgba32.ilbm"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> valid = readFile(kData + name);
        ASSERT_FALSE(valid.empty());
        // Runs over each proper prefix, from no bytes to all but the last.
        for (size_t length = 0; length < valid.size(); ++length) {
            ktDocumentImage image;
            ktString::CString error;
            EXPECT_FALSE(ktIlbmPicture::decode(valid.data(), length, image, error)) << length;
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(ktIlbmPicture, AFileReadsAsADocumentOfOneLayer) {
    ktLayeredDocument d;
    ktString::CString error;
    ASSERT_TRUE(ktIlbmPicture::read(u8(kData + "masked.ilbm"), d, nullptr, error))
        << error.asChar();
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    ASSERT_EQ(d.layers.size(), 1u);
    // With a single layer there is nothing to blend, so the composite must equal that layer's
    // image.
    expectSameImage(d.composite, d.layers[0].image);
    EXPECT_TRUE(ktIlbmPicture::hasSignature(u8(kData + "masked.ilbm")));
    EXPECT_FALSE(ktIlbmPicture::read(u8(kData + "small.kdm"), d, nullptr, error));
    EXPECT_EQ(d.width, 5);
}
