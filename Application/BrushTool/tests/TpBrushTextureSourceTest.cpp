/*
 * Checks where brush textures are looked up and how they end up in the paint parameters. The
 * fixture publishes a folder manager that points at temporary folders, and tests write small files
 * there before asking for them by name. Files differ in width or first channel value, so the
 * result shows which one was read. Loading also remembers the last texture between calls, which
 * the final test relies on.
 */
#include "Application/BrushTool/TpBrushTextureSource.h"

#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using ktString::IString;
namespace fs = std::filesystem;

namespace {

// Texture folders of a test's own, published as the process's.
class TestTextureFolders : public TpCustomBrushManager {
public:
    explicit TestTextureFolders(const fs::path& base)
        : TpCustomBrushManager(IString()), installed_(base / "installed"), user_(base / "user") {
        fs::create_directories(installed_);
        fs::create_directories(user_);
        // Published last, when both paths are set and the folders exist, so a lookup cannot meet a
        // half-built manager.
        publish(this);
    }
    IString installedTextureFolder() override { return text(installed_); }
    IString customBrushFolder() override { return text(user_); }
    IString userTextureFolder() override { return text(user_); }
    // Requests to move the folder are ignored, which keeps lookups inside the test's own
    // directory.
    void setCustomBrushFolder(const IString&) override {}
    static IString text(const fs::path& p) { return IString(p.c_str(), ktString::UTF8); }

    fs::path installed_;
    fs::path user_;
};

// A width x 8 texture of `channels` channels whose first channel is `value`.
void writeTexture(const fs::path& file, int32_t width, int32_t channels, uint8_t value) {
    auto* image = new ilDKMemoryImg(ilSize(width, 8, 1, channels), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // Holds a reference for the whole function, so the image outlives the write and is released on
    // return.
    ilImageRef held(image);
    image->validate();
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    for (int32_t i = 0; i < width * 8; ++i)
        for (int32_t c = 0; c < channels; ++c)
            bytes[i * channels + c] = c == 0 ? value : 255;
    // A failed assertion here returns from this helper only. The calling test is marked as failed
    // but carries on.
    ASSERT_TRUE(ktImageFileManager::instance()->writeImage(image, TestTextureFolders::text(file),
                                                           ktString::CString("TIFF"), 0));
}

class TpBrushTextureSource : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's files,
        // and the removal below clears anything left by an earlier run with the same id.
        base_ = fs::path(testing::TempDir()) / ("textures_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        folders_ = std::make_unique<TestTextureFolders>(base_);
    }
    void TearDown() override {
        // The manager goes before the directory its paths point to.
        folders_.reset();
        fs::remove_all(base_);
    }
    fs::path base_;
    std::unique_ptr<TestTextureFolders> folders_;
};

} // namespace

TEST_F(TpBrushTextureSource, InstalledFirstThenTheUsersAndOnlyBareNames) {
    // The four widths are all different, so the width alone names the file: 16 for "Both.tif"
    // means the installed copy won over the user's 24.
    writeTexture(folders_->installed_ / "Both.tif", 16, 1, 10);
    writeTexture(folders_->user_ / "Both.tif", 24, 1, 20);
    writeTexture(folders_->user_ / "Mine.tif", 32, 1, 30);
    // This file really exists one level above both folders, so the "../Outside.tif" case fails
    // because of the form of the name and not for want of a file.
    writeTexture(base_ / "Outside.tif", 40, 1, 40);
    const struct {
        const char* name;
        int32_t width; // 0: no texture
    } cases[] = {
        {"Both.tif", 16},       {"Mine.tif", 32},   {"Missing.tif", 0}, {"", 0},
        {"../Outside.tif", 0},  {"..", 0},          {".", 0},           {"sub/Mine.tif", 0},
        {"..\\Outside.tif", 0}, {"/etc/passwd", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ilImageRef texture = loadBrushTexture(IString(c.name, ktString::UTF8));
        // A null reference counts as width 0, which lets found and refused names share one
        // comparison.
        EXPECT_EQ(texture ? texture->getWidth() : 0, c.width);
    }
}

TEST_F(TpBrushTextureSource, ShapesTakeTheFirstChannelAsSourceOneOthersSourceTwo) {
    writeTexture(folders_->installed_ / "Grey.tif", 16, 1, 77);
    writeTexture(folders_->installed_ / "Colour.tif", 16, 4, 99);
    const struct {
        const char* name;
        const char* type;
        bool shape;
        uint8_t first;
    } cases[] = {{"Grey.tif", "shape", true, 77},
                 {"Colour.tif", "shape", true, 99},
                 {"Colour.tif", "texture", false, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.type);
        TpBrushParameters brush;
        brush.customBrushName = IString(c.name, ktString::UTF8);
        brush.customBrushType = IString(c.type, ktString::UTF8);
        PaintParams paint;
        setBrushTextureSource(brush, paint);
        // Only one of the two sources may be filled. The other must stay null, which the check
        // after next confirms.
        ImagePaintObj* source = c.shape ? paint.source1 : paint.source2;
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(c.shape ? paint.source2 : paint.source1, nullptr);
        ilImage* image = source->image();
        ASSERT_NE(image, nullptr);
        image->validate();
        // A shape is cut down to one channel even when the file has four, while a texture keeps
        // all four.
        EXPECT_EQ(image->getChannels(), c.shape ? 1 : 4);
        // Zero is neither 77 nor 99, so a read that wrote nothing would be noticed.
        uint8_t first = 0;
        const PixelLayout one(DataType::UChar, DimensionOrder::Interleaved, 1);
        ASSERT_EQ(image->readRegion(3, 3, 0, 1, 1, 1, &first, 3, 3, 0, 1, 1, 1, &one), 0);
        EXPECT_EQ(first, c.first);
    }
    // No texture, or one that cannot be read: the sources stay as they were.
    TpBrushParameters plain;
    // One record serves both calls, the first without a texture and the second with a missing
    // file. Its sources start as null, so finding them null at the end shows that neither call set
    // them.
    PaintParams paint;
    setBrushTextureSource(plain, paint);
    plain.customBrushName = IString(u"Missing.tif");
    plain.customBrushType = IString(u"shape");
    setBrushTextureSource(plain, paint);
    EXPECT_EQ(paint.source1, nullptr);
    EXPECT_EQ(paint.source2, nullptr);
}

TEST_F(TpBrushTextureSource, ATextureIsLookedForOnlyWhenItsNameOrTypeChanges) {
    // No other test here uses this name, so the first call has to read the file and cannot be
    // answered from an earlier lookup.
    writeTexture(folders_->installed_ / "Kept.tif", 16, 4, 55);
    TpBrushParameters brush;
    brush.customBrushName = IString(u"Kept.tif");
    brush.customBrushType = IString(u"texture");
    PaintParams first;
    setBrushTextureSource(brush, first);
    ASSERT_NE(first.source2, nullptr);
    // With the file gone, the same name and type paint with what was read.
    fs::remove(folders_->installed_ / "Kept.tif");
    PaintParams again;
    setBrushTextureSource(brush, again);
    // Comparing addresses shows that the same paint object is handed out again, not an equal one
    // built anew.
    EXPECT_EQ(again.source2, first.source2);
    // Another type is looked for afresh, and is missing now.
    brush.customBrushType = IString(u"shape");
    PaintParams shape;
    setBrushTextureSource(brush, shape);
    // Both sources are null: the failed lookup must not fall back on the texture remembered for
    // the other type.
    EXPECT_EQ(shape.source1, nullptr);
    EXPECT_EQ(shape.source2, nullptr);
}
