/*
 * Builds small pictures in memory and checks the masks, texture icons and shape icons that
 * TpTextureIconMaker makes from them, then the icon files it writes. The first tests call the
 * static compose functions and compare single pixels. The later ones run whole passes, for which
 * TextureIconFolders publishes temporary folders as both managers and MemoryIconFiles stands in as
 * the image file service. Both change program-wide state and put it back or clear it when
 * destroyed, so they must live for the whole test; the files object is declared second and so goes
 * first.
 */
#include "Application/Editors/TpTextureIconMaker.h"

#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

using ktString::IString;

namespace {

namespace fs = std::filesystem;

IString iconText(const fs::path& p) {
    return IString(p.c_str(), ktString::UTF8);
}

// Fills a picture by asking pixel() for each position. One channel stores the low byte of the
// result; any other count is written as whole 32-bit words, so only 1 and 4 channels fit the
// buffer. Rows follow each other without padding.
ilImageRef iconPicture(int32_t w, int32_t h, int32_t channels,
                   const std::function<uint32_t(int32_t x, int32_t y)>& pixel) {
    auto* image = new ilDKMemoryImg(ilSize(w, h, 1, channels), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // The reference is taken before validate() and the fill, so the picture is owned from here on
    // and can be returned as it is.
    ilImageRef held(image);
    image->validate();
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            if (channels == 1)
                bytes[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v);
            else
                reinterpret_cast<uint32_t*>(bytes)[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    return held;
}

// Reads a pixel as one 32-bit word, so it is meant for four-channel memory pictures. The cast is
// not checked: any other kind of image would give a null pointer here.
uint32_t iconPixelAt(const ilImageRef& image, int32_t x, int32_t y) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image.get());
    const auto* words = static_cast<const uint32_t*>(memory->getBuffer());
    return words[size_t(y) * size_t(image->getWidth()) + size_t(x)];
}

// Each channel within one step of the expected (the engine's products
// divide by 256).
void expectIconNear(uint32_t actual, uint32_t expected) {
    // Takes the four bytes one at a time, as ints, so that a difference below zero does not wrap.
    // Comparing whole words would let a step of one in a high byte look like a huge difference.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 255);
        const int e = int((expected >> shift) & 255);
        EXPECT_LE(std::abs(a - e), 1) << std::hex << actual << " vs " << expected;
    }
}

// Alpha is the top byte and red the lowest, so 0xFF0000FF is opaque red and 0xFFFF0000 opaque
// blue.
constexpr uint32_t kIconFrame = 0xFF808080u;
constexpr uint32_t kIconRed = 0xFF0000FFu;

// A 40 x 40 frame: grey, transparent in its outer two-pixel ring; a mask
// keeping the square 10..29.
struct IconPictures {
    // Columns and rows 0, 1, 38 and 39 are the transparent ring. The mask's square lies well
    // inside it, which leaves a band where only the frame shows, such as x = 5.
    ilImageRef frame = iconPicture(40, 40, 4, [](int32_t x, int32_t y) {
        return (x < 2 || y < 2 || x > 37 || y > 37) ? 0u : kIconFrame;
    });
    ilImageRef maskPicture = iconPicture(40, 40, 4, [](int32_t x, int32_t y) {
        return (x >= 10 && x < 30 && y >= 10 && y < 30) ? 0xFFFFFFFFu : 0u;
    });
};

} // namespace

TEST(TpTextureIconMaker, MasksComeFromTheAlphaOfAFourChannelPictureOrAOneChannelCopy) {
    // The shift binds tighter than the |, so the alphas are 0, 100 and 200 over a constant colour.
    // A mask taken from a colour channel would come out the same for all three pixels.
    const ilImageRef four = iconPicture(3, 1, 4, [](int32_t x, int32_t) { return uint32_t(x * 100) << 24 | 0x123456u; });
    const ilImageRef mask = TpTextureIconMaker::makeMask(four.get());
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->getChannels(), 1);
    const auto* bytes = static_cast<const uint8_t*>(dynamic_cast<ilDKMemoryImg*>(mask.get())->getBuffer());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 100);
    EXPECT_EQ(bytes[2], 200);

    const ilImageRef one = iconPicture(2, 1, 1, [](int32_t x, int32_t) { return uint32_t(7 + x); });
    const ilImageRef copied = TpTextureIconMaker::makeMask(one.get());
    const auto* copy = static_cast<const uint8_t*>(dynamic_cast<ilDKMemoryImg*>(copied.get())->getBuffer());
    EXPECT_EQ(copy[0], 7);
    EXPECT_EQ(copy[1], 8);
    EXPECT_FALSE(TpTextureIconMaker::makeMask(nullptr));
}

TEST(TpTextureIconMaker, ATextureIconIsTheStretchedTextureInsideTheMaskOnTheFrame) {
    IconPictures p;
    const ilImageRef mask = TpTextureIconMaker::makeMask(p.maskPicture.get());
    // A large texture, red on its left half and blue on its right.
    const ilImageRef texture = iconPicture(512, 512, 4, [](int32_t x, int32_t) {
        return x < 256 ? kIconRed : 0xFFFF0000u;
    });
    const ilImageRef icon =
        TpTextureIconMaker::composeTextureIcon(texture.get(), p.frame.get(), mask.get());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getWidth(), 40);
    EXPECT_EQ(icon->getHeight(), 40);
    // 512 pixels shrink to 40, so one icon pixel covers 12.8 texture pixels. x = 12 falls near
    // 154, in the red half, and x = 27 near 346, in the blue half. Both keep clear of the edge at
    // x = 20, where stretching may blend the colours.
    const struct {
        int32_t x, y;
        uint32_t expected;
    } cases[] = {
        {12, 12, kIconRed},        // inside the mask, left half: the texture
        {27, 27, 0xFFFF0000u}, // inside the mask, right half
        {5, 20, kIconFrame},       // outside the mask: the frame
        {35, 5, kIconFrame},
        {0, 0, 0u},            // outside both: transparent
        {39, 20, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        expectIconNear(iconPixelAt(icon, c.x, c.y), c.expected);
    }
    EXPECT_FALSE(TpTextureIconMaker::composeTextureIcon(nullptr, p.frame.get(), mask.get()));
}

TEST(TpTextureIconMaker, AShapeIconIsTheColourWhereTheTextureIsBright) {
    IconPictures p;
    const ilImageRef mask = TpTextureIconMaker::makeMask(p.maskPicture.get());
    // Black and white: white on the left half, black on the right.
    const ilImageRef texture = iconPicture(64, 64, 4, [](int32_t x, int32_t) {
        return x < 32 ? 0xFFFFFFFFu : 0xFF000000u;
    });
    // The texture's brightness decides how much of the given colour shows; its own colour is not
    // used. 64 pixels shrink to 40, so x = 12 falls near 19, in the white half, and x = 27 near
    // 43, in the black half. A null frame is allowed and leaves the rest transparent.
    const ilImageRef bare =
        TpTextureIconMaker::composeShapeIcon(texture.get(), nullptr, mask.get(), kIconRed);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getWidth(), 40);
    expectIconNear(iconPixelAt(bare, 12, 15), kIconRed);   // bright, inside the mask
    expectIconNear(iconPixelAt(bare, 27, 15), 0u);     // black: transparent
    expectIconNear(iconPixelAt(bare, 5, 15), 0u);      // outside the mask

    const ilImageRef framed =
        TpTextureIconMaker::composeShapeIcon(texture.get(), p.frame.get(), mask.get(), kIconRed);
    expectIconNear(iconPixelAt(framed, 12, 15), kIconRed);
    expectIconNear(iconPixelAt(framed, 27, 15), kIconFrame); // the frame shows through
    expectIconNear(iconPixelAt(framed, 5, 15), kIconFrame);
}

namespace {

// Pictures "written" and "read" in memory by file name.
class MemoryIconFiles : public ktImageFileService {
public:
    // The service installed before is remembered first and then replaced; the destructor puts it
    // back, so these objects must be destroyed in the reverse order of their creation.
    MemoryIconFiles() : previous_(installed()) { install(this); }
    ~MemoryIconFiles() override { install(previous_); }
    void readImage(ilImageRef& image, const IString& fileName, ktString::CString&,
                   ImageFileInfo*) override {
        // An unknown name leaves the caller's image as it was, which is how a missing file appears
        // to the code under test.
        auto it = files.find(fileName.asUTF8());
        if (it != files.end())
            image = it->second;
    }
    bool writeImage(ilImage* image, const IString& fileName, const ktString::CString&,
                    int32_t) override {
        // The picture is kept under its full path, so tests look it up by folder and name. A small
        // real file is written as well, so the name also exists on disk, though its content is no
        // picture.
        files[fileName.asUTF8()] = ilImageRef(new ilDKMemoryImg(image));
        std::ofstream(fs::path(fileName.asUTF8())) << "picture";
        return true;
    }
    std::map<std::string, ilImageRef> files;

private:
    ktImageFileService* previous_;
};

// Serves as the icon manager and the texture manager at once, with all folders under one base. The
// custom brush folder and the user texture folder are the same directory.
class TextureIconFolders : public TpBrushPresetIconManager, public TpCustomBrushManager {
public:
    explicit TextureIconFolders(const fs::path& base)
        : TpBrushPresetIconManager(IString()), TpCustomBrushManager(IString()), base_(base) {
        // Clears what an interrupted run may have left, so that no old texture or icon is found.
        // The folders exist before the managers are published.
        fs::remove_all(base);
        for (const char* f : {"icons", "textures", "installed"})
            fs::create_directories(base / f);
        TpBrushPresetIconManager::publish(this);
        TpCustomBrushManager::publish(this);
    }
    // Unpublishes both managers before deleting the folders, so nobody can reach this object
    // through them once it is gone.
    ~TextureIconFolders() override {
        TpBrushPresetIconManager::publish(nullptr);
        TpCustomBrushManager::publish(nullptr);
        fs::remove_all(base_);
    }
    IString installedIconFolder() override { return IString(); }
    IString userIconFolder() override { return IString(); }
    IString textureIconFolder() override { return iconText(base_ / "icons"); }
    IString installedTextureFolder() override { return iconText(base_ / "installed"); }
    IString customBrushFolder() override { return iconText(base_ / "textures"); }
    IString userTextureFolder() override { return iconText(base_ / "textures"); }
    void setCustomBrushFolder(const IString&) override {}
    fs::path base_;
};

int gIconUuidCalls = 0;
// Gives "first-id" once and "later-id" from then on, so a test can tell from a name which call
// produced it. The counter is global and has to be set to 0 before use.
bool fixedIconUuid(IString& text) {
    text = IString(gIconUuidCalls++ == 0 ? u"first-id" : u"later-id");
    return true;
}

// The slots hold two passes one after the other, normal size first and double size from
// kSlotsPerPass on. Without doubled the second half stays null, which is how a maker without
// double-resolution pictures is set up.
TpTextureIconMaker iconMakerWith(bool doubled) {
    IconPictures p;
    ilImageRef pictures[TpTextureIconMaker::kSlotCount];
    for (int32_t i = 0; i < TpTextureIconMaker::kSlotsPerPass; ++i)
        pictures[i] = i == TpTextureIconMaker::Mask ? p.maskPicture : p.frame;
    if (doubled) {
        // This one picture also fills the second pass's mask slot. It is opaque everywhere, so
        // that mask keeps the whole 80 x 80 area.
        const ilImageRef big = iconPicture(80, 80, 4, [](int32_t, int32_t) { return kIconFrame; });
        for (int32_t i = 0; i < TpTextureIconMaker::kSlotsPerPass; ++i)
            pictures[TpTextureIconMaker::kSlotsPerPass + i] = big;
    }
    return TpTextureIconMaker(pictures);
}

} // namespace

TEST(TpTextureIconMaker, TextureIconsAreWrittenAtBothResolutionsUnderTheTexturesIconNames) {
    TextureIconFolders folders(fs::path(testing::TempDir()) / "texture_icon_maker");
    MemoryIconFiles files;
    const ilImageRef texture = iconPicture(512, 512, 4, [](int32_t, int32_t) { return kIconRed; });
    ASSERT_TRUE(folders.saveTexture(texture.get(), IString(u"Web.tif")));

    TpTextureIconMaker maker = iconMakerWith(true);
    maker.makeTextureIcons(IString(u"Web.tif"));
    const fs::path icons = folders.base_ / "icons";
    // Five names for each resolution: three palette states, and two for the _MM pictures, which
    // have no pressed one. The @2x suffix comes last, after the state.
    const struct {
        const char* name;
        int32_t side;
    } expected[] = {{"Web.png", 40},         {"Web_over.png", 40},       {"Web_press.png", 40},
                    {"Web_MM.png", 40},      {"Web_MM_over.png", 40},    {"Web@2x.png", 80},
                    {"Web_over@2x.png", 80}, {"Web_press@2x.png", 80},   {"Web_MM@2x.png", 80},
                    {"Web_MM_over@2x.png", 80}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        auto it = files.files.find((icons / e.name).string());
        ASSERT_NE(it, files.files.end());
        EXPECT_EQ(it->second->getWidth(), e.side);
    }
    EXPECT_EQ(files.files.count((icons / "Web_MM_press.png").string()), 0u);
    // The icon manager shows the new picture without reading the file.
    ilImageRef shown = folders.cachedIcon(IString(u"Web.png"));
    ASSERT_TRUE(shown);
    expectIconNear(iconPixelAt(shown, 20, 20), kIconRed);
}

TEST(TpTextureIconMaker, APassWithoutItsPaletteFrameAndAMissingTextureMakeNothing) {
    TextureIconFolders folders(fs::path(testing::TempDir()) / "texture_icon_maker_pass");
    MemoryIconFiles files;
    const ilImageRef texture = iconPicture(16, 16, 4, [](int32_t, int32_t) { return kIconRed; });
    ASSERT_TRUE(folders.saveTexture(texture.get(), IString(u"Small.tif")));
    // Counted after saveTexture(), so whatever that call wrote is not taken for an icon.
    const size_t before = files.files.size();

    TpTextureIconMaker maker = iconMakerWith(false);
    maker.makeShapeIcons(IString(u"Small.tif"), ktColor(0.0f, 0.0f, 1.0f, 1.0f));
    // Five files are the normal-size set alone. The second pass has no pictures and is skipped
    // without spoiling the first.
    EXPECT_EQ(files.files.size(), before + 5); // no double-resolution pass
    maker.makeTextureIcons(IString(u"Missing.tif"));
    EXPECT_EQ(files.files.size(), before + 5);
}

TEST(TpTextureIconMaker, ImportingAMissingFileStillGivesANewNameAndMakesNoIcon) {
    TextureIconFolders folders(fs::path(testing::TempDir()) / "texture_icon_maker_import");
    MemoryIconFiles files;
    // Set to 0 so that the expected "first-id" holds even when the tests are repeated in one
    // process.
    gIconUuidCalls = 0;
    setTextureUuidSource(&fixedIconUuid);
    const IString name = importCustomTexture(iconText(folders.base_ / "installed"),
                                             IString(u"Nowhere.tif"), IString(u"texture"));
    // The source is a program-wide function pointer. It is cleared before the checks, so later
    // tests do not get the fixed ids.
    setTextureUuidSource(nullptr);
    // The new name is the first id with the old name's .tif extension, given although the file was
    // not there. A caller therefore cannot tell from the name whether the import found anything.
    EXPECT_EQ(std::string(name.asUTF8()), "first-id.tif");
    EXPECT_TRUE(files.files.empty());
    EXPECT_FALSE(loadCustomTexture(IString()));
    EXPECT_FALSE(saveCustomTexture(nullptr, IString(u"A.tif"), IString(u"shape")));
    const ilImageRef texture = iconPicture(4, 4, 4, [](int32_t, int32_t) { return kIconRed; });
    // The texture is valid this time, so the empty name alone must cause the refusal. The last
    // check shows that none of the refused calls wrote a file.
    EXPECT_FALSE(saveCustomTexture(texture.get(), IString(), IString(u"shape")));
    EXPECT_TRUE(files.files.empty());
}
