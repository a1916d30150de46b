// The drawing program's side of the bridge with the real program: the
// client's requests, and the fallback of the image loading when the codec
// service of the drawing program's own process gives up.
#include "Bridge/tests/BridgeTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"

#include <cstdlib>

using namespace bridgetest;
using ktString::CString;

namespace {

// Copies the pixels out, 4 bytes each, so they can be compared after the image is gone. The buffer
// is fetched only after `validate()`. An image of another kind, or null, gives an empty vector and
// a recorded failure, so two such results comparing equal cannot pass unnoticed.
std::vector<uint8_t> bytesOf(ilImage* image) {
    auto* memory = dynamic_cast<ilMemoryImg*>(image);
    EXPECT_NE(memory, nullptr);
    if (!memory)
        return {};
    memory->validate();
    const auto* p = static_cast<const uint8_t*>(memory->getBuffer());
    return std::vector<uint8_t>(p, p + size_t(memory->sizeX) * size_t(memory->sizeY) * 4);
}

// The picture of every test: 3 x 2, partial alpha, distinct colours.
const std::vector<Gdiplus::Color> kColors = {
    Gdiplus::Color(255, 200, 10, 20),   Gdiplus::Color(128, 10, 200, 20),
    Gdiplus::Color(255, 0, 0, 255),     Gdiplus::Color(64, 1, 2, 3),
    Gdiplus::Color(255, 255, 255, 255), Gdiplus::Color(255, 0, 0, 0)};

// `mime` selects the encoder that writes a test picture, while `name` is what the bridge reports
// on opening and expects on saving.
struct Format {
    const char16_t* mime;
    const char* extension;
    const char* name;
    int tolerance; // lossy formats decode back only near
};
// The tolerance works as a switch in the save test: zero allows no average difference, anything
// else up to 60 per byte.
const Format kFormats[] = {
    {u"image/bmp", "bmp", "BMP", 0},   {u"image/png", "png", "PNG", 0},
    {u"image/tiff", "tif", "TIFF", 0}, {u"image/gif", "gif", "GIF", 0},
    {u"image/jpeg", "jpg", "JPEG", 1},
};

// Points the client functions at the real program, so each request crosses into another process.
// The hooks that force failures act on the test's own process only, which is what lets the tests
// tell the two apart.
class BridgeClientRoad : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        setBridgeExecutablePath(text(KT_BRIDGE_PROGRAM));
    }
    void TearDown() override {
        // The hooks and the program path are not part of the fixture object and would carry over
        // into the next test. Resetting them here also covers a test that an ASSERT ended early.
        platImagingForceDecodeStatus(Gdiplus::Ok);
        platImagingForceEncodeStatus(Gdiplus::Ok);
        platImagingSetPixelByteLimit(0);
        setBridgeExecutablePath(IString());
        BridgeTest::TearDown();
    }
    // True when no exchange file remains in the temporary folder; `rfind` at position 0 is a plain
    // prefix test. It shows that the request, reply and pixel files were all removed.
    bool noKlvLeft() {
        for (const std::string& name : listing(folder))
            if (name.rfind("KLV", 0) == 0)
                return false;
        return true;
    }
};

} // namespace

TEST_F(BridgeClientRoad, MeasuresAndOpensEveryFormatAsTheCodecServiceDoes) {
    for (const Format& f : kFormats) {
        const std::string file = path(std::string("picture.") + f.extension);
        SCOPED_TRACE(file);
        writePicture(file, f.mime, 3, 2, kColors, 150.0f);
        int width = 0, height = 0;
        ASSERT_TRUE(requestImageSize(text(file), width, height));
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);

        BridgeImageInfo info;
        CString format;
        ilImageRef bridged = requestOpenImage(text(file), &info, &format);
        ASSERT_TRUE(bridged);
        EXPECT_STREQ(format.asChar(), f.name);
        // In process, with straight alpha (PNG is premultiplied on both roads).
        std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(text(file).asWChar(), FALSE));
        ilImageRef own =
            loadImageWithGdiplus(bitmap.get(), IString(), nullptr, nullptr, true, false);
        ASSERT_TRUE(own);
        EXPECT_EQ(bytesOf(bridged.get()), bytesOf(own.get()));
        // Compared with what the codec service reads from the same file, not with the 150 it was
        // written at, because formats round: PNG and BMP store whole pixels per metre.
        EXPECT_NEAR(info.xResolution, bitmap->GetHorizontalResolution(), 0.01);
        EXPECT_TRUE(noKlvLeft());
    }
}

TEST_F(BridgeClientRoad, SavesEveryFormatWithQualityAndResolution) {
    // `held` keeps the image alive through the loop, because `p` points into its buffer and
    // supplies the expected bytes for each format.
    auto* image =
        new ilDKMemoryImg(ilSize(3, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(image);
    image->validate();
    auto* p = static_cast<uint8_t*>(image->getBuffer());
    for (int i = 0; i < 6; ++i) {
        const Gdiplus::Color& c = kColors[size_t(i)];
        // Bytes go in as blue, green, red, alpha. The alpha of `kColors` is dropped here.
        p[i * 4] = c.GetB();
        p[i * 4 + 1] = c.GetG();
        p[i * 4 + 2] = c.GetR();
        p[i * 4 + 3] = 255; // opaque: every format keeps it
    }
    for (const Format& f : kFormats) {
        const std::string file = path(std::string("saved.") + f.extension);
        SCOPED_TRACE(file);
        BridgeImageInfo options;
        options.setQuality(true, 90);
        options.setResolutionUnit(2);
        options.setResolution(200.0, 200.0);
        ASSERT_TRUE(requestSaveImage(image, text(file), CString(f.name), &options));
        std::unique_ptr<Gdiplus::Bitmap> back(new Gdiplus::Bitmap(text(file).asWChar(), FALSE));
        ilImageRef decoded =
            loadImageWithGdiplus(back.get(), IString(), nullptr, nullptr, true, false);
        ASSERT_TRUE(decoded);
        const std::vector<uint8_t> got = bytesOf(decoded.get());
        // 3 x 2 pixels of 4 bytes make 24.
        const std::vector<uint8_t> want(p, p + 24);
        ASSERT_EQ(got.size(), want.size());
        // GIF keeps these few colours; JPEG is lossy (and subsamples the
        // colour of so small a picture): near enough on average there.
        int total = 0;
        for (size_t i = 0; i < got.size(); ++i)
            total += std::abs(int(got[i]) - int(want[i]));
        EXPECT_LE(total / int(got.size()), f.tolerance ? 60 : 0);
        // A GIF file has no field for dots per inch, so there is nothing to read back.
        if (std::string(f.name) != "GIF") {
            EXPECT_NEAR(back->GetHorizontalResolution(), 200.0, 0.5);
        }
        EXPECT_TRUE(noKlvLeft());
    }
}

// An undisturbed load gives the reference. The codec service is then made to fail in three ways,
// and each time the load must still return the same pixels, name and resolution.
TEST_F(BridgeClientRoad, TheFallbackGivesWhatTheCodecServiceWouldHaveGiven) {
    for (const Format& f : kFormats) {
        if (std::string(f.name) == "JPEG")
            continue; // compared above; lossy pixels differ with every decoder
        const std::string file = path(std::string("fallback.") + f.extension);
        SCOPED_TRACE(file);
        // Large enough that a decode limit just below it still lets the
        // TIFF library read the file's directory.
        writePicture(file, f.mime, 64, 48, kColors, 120.0f);
        CString unforcedName;
        BridgeImageInfo unforcedInfo;
        ilImageRef unforced =
            loadImageFileWithGdiplus(text(file), &unforcedName, &unforcedInfo, false);
        ASSERT_TRUE(unforced);

        const auto check = [&](const char* road) {
            SCOPED_TRACE(road);
            CString name;
            BridgeImageInfo info;
            // Barring the bridge first proves that the forced failure really stops the load in
            // this process. The success that follows must therefore come from the program.
            EXPECT_FALSE(loadImageFileWithGdiplus(text(file), &name, &info, true)) << "noBridge";
            ilImageRef image = loadImageFileWithGdiplus(text(file), &name, &info, false);
            ASSERT_TRUE(image);
            EXPECT_EQ(bytesOf(image.get()), bytesOf(unforced.get()));
            EXPECT_STREQ(name.asChar(), unforcedName.asChar());
            EXPECT_NEAR(info.xResolution, unforcedInfo.xResolution, 0.01);
            EXPECT_TRUE(noKlvLeft());
        };
        platImagingForceDecodeStatus(Gdiplus::OutOfMemory);
        check("out of memory");
        platImagingForceDecodeStatus(Gdiplus::InvalidParameter);
        check("invalid parameter");
        // The forced status has to go before the limit is set, or the third check would not show
        // that the limit alone causes the failure.
        platImagingForceDecodeStatus(Gdiplus::Ok);
        // 64 x 48 x 4 is 12288 bytes, so a limit of 12287 is one byte too small for this picture.
        platImagingSetPixelByteLimit(64 * 48 * 4 - 1);
        check("decode limit");
        // Lifted again because the next format starts with an undisturbed load.
        platImagingSetPixelByteLimit(0);
    }
}

TEST_F(BridgeClientRoad, SavingWorksWhenTheOwnEncoderRunsOutOfMemory) {
    auto* image =
        new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(image);
    image->validate();
    // 2 x 2 pixels of 4 bytes: the whole buffer is 16 bytes.
    std::memset(image->getBuffer(), 0x80, 16);
    platImagingForceEncodeStatus(Gdiplus::OutOfMemory);
    // The null options leave quality and resolution unset. This process's encoder is set to fail,
    // so a finished file shows that the encoding took place in the program.
    ASSERT_TRUE(requestSaveImage(image, text(path("forced.png")), CString("PNG"), nullptr));
    platImagingForceEncodeStatus(Gdiplus::Ok);
    int width = 0, height = 0;
    EXPECT_TRUE(requestImageSize(text(path("forced.png")), width, height));
    EXPECT_EQ(width, 2);
    EXPECT_TRUE(noKlvLeft());
}
