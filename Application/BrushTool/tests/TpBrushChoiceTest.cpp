/*
 * Tests which preset the brush paints with, which indicator picture stands for it, and how its
 * textures are set, captured and saved. The fixture installs presets held in memory and replaces
 * two tool services for each test. Most tests go through selectBrush and then compare the
 * selection's ids, the paint manager's parameters or the names shown. The capture tests also
 * publish a texture folder manager over a temporary folder, capture from the canvas and choose a
 * preset again, as that choice is what saves the capture.
 */
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpBrushTextureSource.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// Presets by id: media type and paint opacity (0 erases), maximum radius
// to tell them apart once current.
class ChoicePresets : public TpBrushPresetSource {
public:
    ChoicePresets() {
        add(0, 0, 1.0f);
        add(2, 2, 1.0f);
        add(3, 3, 1.0f);
        add(kEraserPresetId, 6, 0.0f);
        add(9, 9, 0.0f);
        add(12, 12, 1.0f);
    }
    // Adding an id again replaces the preset, which the indicator test uses to try many media
    // types under one id.
    void add(int32_t id, int32_t mediaType, float paintOpacity) {
        TpBrushParameters p = brushTemplate(1);
        p.cmdId = id;
        p.mediaType = mediaType;
        p.paintOpacity = paintOpacity;
        // Preset 3 gets 13 and preset 9 gets 19, so the radius alone tells which one the paint
        // manager holds.
        p.maxRadius = 10.0f + static_cast<float>(id);
        presets[id] = p;
    }
    bool hasPreset(int32_t id) const override { return presets.count(id) != 0; }
    // An id that is not there gives parameters with media type -1 and not an error, so callers can
    // ask for anything.
    TpBrushParameters getParameters(int32_t id) const override {
        auto found = presets.find(id);
        if (found != presets.end())
            return found->second;
        TpBrushParameters unknown;
        unknown.mediaType = -1;
        return unknown;
    }
    TpBrushParameters getDefaultParameters(int32_t id) const override { return getParameters(id); }
    // Names, icons and groups get empty answers; these tests need nothing but the lookup by id.
    IString displayName(int32_t) const override { return IString(); }
    void iconNames(int32_t, IString&, IString&, IString&) const override {}
    int32_t groupCount() const override { return 0; }
    IString groupName(int32_t) const override { return IString(); }
    int32_t presetCount(int32_t) const override { return 0; }
    int32_t cmdIdAt(int32_t, int32_t) const override { return 0; }
    int32_t groupIndexOf(int32_t) const override { return -1; }
    int32_t quickGroupCount() const override { return 0; }
    int32_t quickGroupAt(int32_t) const override { return 0; }
    bool isFloodFill(int32_t) const override { return false; }
    bool isFloodFillAll(int32_t) const override { return false; }
    // Through this call the program can rename a preset's texture, and the capture test reads the
    // result straight from the map. An id that is not there would be added by the lookup.
    void setTextureName(int32_t id, const IString& name) override {
        presets[id].customBrushName = name;
    }

    // Open to the tests, which erase presets and change texture names behind the selection's back.
    std::map<int32_t, TpBrushParameters> presets;
};

std::vector<std::string> gShown;
bool gBrushIsCurrent = true;

class TpBrushChoice : public testing::Test {
protected:
    // Runs after the members are built, so the canvas has its paint manager ready. The selection
    // is reset once the presets are installed, and each test starts from preset 0.
    void SetUp() override {
        installBrushPresetSource(&presets);
        resetBrushSelection();
        gShown.clear();
        gBrushIsCurrent = true;
        saved_ = toolServices();
        // Answers for tool id 0 alone, and a test can make even that one not current by clearing
        // gBrushIsCurrent.
        toolServices().isCurrentTool = [](int32_t id) { return id == 0 && gBrushIsCurrent; };
        toolServices().showLagoonModeImage = [](const IString& name) {
            gShown.push_back(name.asUTF8());
        };
    }
    void TearDown() override {
        toolServices() = saved_;
        // The installed pointer refers to a member of the fixture and has to go before the fixture
        // is destroyed.
        installBrushPresetSource(nullptr);
        resetBrushSelection();
    }
    // Read from the paint manager and not from the selection, so it shows what would really be
    // painted with.
    static float paintingRadius() { return thePaintManager().getPaintParams()->radiusMax; }

    brushtest::BrushCanvas canvas{16, 16};
    ChoicePresets presets;
    TpToolServices saved_;
};

} // namespace

// The active preset is the one painted with, the current one is the one chosen. While flipped they
// differ: the eraser, id 10, stays active whatever is chosen, and flipping back makes the latest
// choice active.
TEST_F(TpBrushChoice, ChoosingWhileFlippedKeepsTheEraserPainting) {
    struct Step {
        const char* what;
        void (*act)();
        int32_t active, current, previous, lastPaint;
        bool flipped;
    };
    // The steps build on one another, so their order matters. Choosing 9 while flipped leaves 3 as
    // the last painting preset, since 9 erases, and leaving the eraser therefore goes back to 3.
    // The unknown id 77 falls back to preset 0.
    const Step steps[] = {
        {"choose 2", [] { selectBrush(2); }, 2, 2, 0, 2, false},
        {"flip", [] { flipBrushToEraser(); }, 10, 2, 0, 2, true},
        {"choose 3 flipped", [] { selectBrush(3); }, 10, 3, 2, 3, true},
        {"choose eraser 9 flipped", [] { selectBrush(9); }, 10, 9, 3, 3, true},
        {"leave eraser flipped", [] { leaveEraserBrush(); }, 10, 3, 9, 3, true},
        {"flip back", [] { flipBrushBack(); }, 3, 3, 9, 3, false},
        {"unknown id", [] { selectBrush(77); }, 0, 0, 3, 0, false},
        {"previous", [] { selectPreviousBrush(); }, 3, 3, 0, 3, false},
        {"leave a painting brush", [] { leaveEraserBrush(); }, 3, 3, 0, 3, false},
        {"choose eraser 9", [] { selectBrush(9); }, 9, 9, 3, 3, false},
        {"leave eraser", [] { leaveEraserBrush(); }, 3, 3, 9, 3, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(activeBrushId(), step.active);
        EXPECT_EQ(currentBrushId(), step.current);
        EXPECT_EQ(previousBrushId(), step.previous);
        EXPECT_EQ(lastPaintBrushId(), step.lastPaint);
        EXPECT_EQ(isBrushFlippedToEraser(), step.flipped);
        // The paint manager paints with the active preset.
        EXPECT_EQ(paintingRadius(), 10.0f + static_cast<float>(step.active));
        EXPECT_EQ(currentBrushParameters().cmdId, step.active);
    }
}

TEST_F(TpBrushChoice, APreviousPresetThatWasDeletedGivesPresetZero) {
    selectBrush(2);
    selectBrush(3);
    // Erased after it has become the previous preset, so the selection still holds an id that no
    // longer exists.
    presets.presets.erase(2);
    selectPreviousBrush();
    EXPECT_EQ(activeBrushId(), 0);
    EXPECT_EQ(currentBrushId(), 0);
}

TEST_F(TpBrushChoice, IndicatorNamesFollowTheMediaTypeWhileTheBrushIsCurrent) {
    // Several media types share a picture. The last two lie outside the named ones and get the
    // pencil, as does 22, which lies between types that have their own.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "modeIndicator_pencil.png"},
        {1, "modeIndicator_pen.png"},
        {5, "modeIndicator_smear.png"},
        {20, "modeIndicator_smear.png"},
        {21, "modeIndicator_smear.png"},
        {22, "modeIndicator_pencil.png"},
        {7, "modeIndicator_chisel.png"},
        {8, "modeIndicator_felt.png"},
        {19, "modeIndicator_nuvex_threadpointSP.png"},
        {23, "modeIndicator_customBrush.png"},
        {-1, "modeIndicator_pencil.png"},
        {24, "modeIndicator_pencil.png"},
    };
    for (const auto& [type, name] : cases) {
        SCOPED_TRACE(type);
        presets.add(500, type, 1.0f);
        // Asks for the name by id without choosing the preset, so nothing is shown yet and gShown
        // stays empty until the selection below.
        EXPECT_EQ(std::string(modeIndicatorImageName(500).asUTF8()), name);
    }
    selectBrush(12);
    EXPECT_EQ(gShown, std::vector<std::string>{"modeIndicator_brushBlur.png"});

    // Another tool is current: the indicator stays as it was.
    gBrushIsCurrent = false;
    selectBrush(2);
    flipBrushToEraser();
    // Still the one name from preset 12: neither the new choice nor the flip may add another.
    EXPECT_EQ(gShown.size(), 1u);
}

namespace {

// Makes a four-channel picture that is fully clear but for the listed pixels, which become opaque
// white.
ilImageRef indicatorTestImage(int32_t width, int32_t height,
                              const std::vector<std::array<int32_t, 2>>& painted) {
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // Holds the image from the start, so it stays alive on its way to the caller.
    ilImageRef held(image);
    image->validate();
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    // Cleared by hand, so the picture does not depend on what the memory held before.
    std::fill_n(bytes, width * height * 4, 0);
    for (const auto& [x, y] : painted)
        std::fill_n(bytes + (y * width + x) * 4, 4, 255);
    return held;
}

// The bounds of the pixels whose alpha is set.
std::array<int32_t, 4> paintedBounds(ilImage* image) {
    const int32_t w = image->getWidth(), h = image->getHeight();
    std::vector<uint8_t> bytes(static_cast<size_t>(w * h * 4));
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    EXPECT_EQ(image->readRegion(0, 0, 0, w, h, 1, bytes.data(), 0, 0, 0, w, h, 1, &four), 0);
    // Starts inside out, so the first pixel found sets all four sides. A picture with nothing
    // painted returns these values unchanged, with the right edge left of the left one.
    std::array<int32_t, 4> box = {w, h, -1, -1};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (bytes[(y * w + x) * 4 + 3] > 128) {
                // The bounds are inclusive, which is why the test below subtracts one from the far
                // edges. An alpha of 128 or less is passed over as the faint rim that scaling can
                // leave.
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
    return box;
}

} // namespace

TEST_F(TpBrushChoice, IconsAreTrimmedScaledAndCentredOnTheFrame) {
    // A 4 x 2 painted block in a 40 x 40 icon.
    std::vector<std::array<int32_t, 2>> block;
    // Columns 5 to 8 and rows 10 to 11: off centre and twice as wide as high, so trimming,
    // centring and keeping the proportions can all be seen.
    for (int32_t y = 10; y < 12; ++y)
        for (int32_t x = 5; x < 9; ++x)
            block.push_back({x, y});
    const ilImageRef icon = indicatorTestImage(40, 40, block);
    struct Case {
        int32_t frame, side;
    };
    // For a frame of 30 and a side of 20 the block becomes 20 by 10, at x = (30 - 20) / 2 = 5 and
    // y = (30 - 10) / 2 = 10, so it covers 5 to 24 and 10 to 19. The second case doubles every
    // number.
    for (const Case c : {Case{30, 20}, Case{60, 40}}) {
        SCOPED_TRACE(c.side);
        const ilImageRef frame = indicatorTestImage(c.frame, c.frame, {});
        const ilImageRef composed = composeModeIndicator(icon.get(), frame.get(), c.side);
        ASSERT_TRUE(composed);
        EXPECT_EQ(composed->getWidth(), c.frame);
        // side x side/2, centred with integer division.
        const int32_t x0 = (c.frame - c.side) / 2, y0 = (c.frame - c.side / 2) / 2;
        const auto box = paintedBounds(composed.get());
        // One pixel of play on each side, as scaling may soften the edge.
        EXPECT_NEAR(box[0], x0, 1);
        EXPECT_NEAR(box[2], x0 + c.side - 1, 1);
        EXPECT_NEAR(box[1], y0, 1);
        EXPECT_NEAR(box[3], y0 + c.side / 2 - 1, 1);
    }
    // An icon with no painted pixel, or nothing to compose with: no picture.
    const ilImageRef empty = indicatorTestImage(40, 40, {});
    const ilImageRef frame = indicatorTestImage(30, 30, {});
    EXPECT_FALSE(composeModeIndicator(empty.get(), frame.get(), 20));
    EXPECT_FALSE(composeModeIndicator(nullptr, frame.get(), 20));
    EXPECT_FALSE(composeModeIndicator(icon.get(), nullptr, 20));
}

TEST_F(TpBrushChoice, ShapeTexturesAreOneChannelAndSaveAsGrey) {
    // Three channels: the shape is the first, whatever the others hold.
    auto* rgb = new ilDKMemoryImg(ilSize(4, 2, 1, 3), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(rgb);
    rgb->validate();
    auto* bytes = static_cast<uint8_t*>(rgb->getBuffer());
    // The first channel runs 0, 20, 40 up to 140. The fixed 7 and 9 beside it would shift the
    // result if another channel or a mix of the three were taken.
    for (int32_t i = 0; i < 8; ++i) {
        bytes[i * 3] = static_cast<uint8_t>(20 * i);
        bytes[i * 3 + 1] = 7;
        bytes[i * 3 + 2] = 9;
    }
    struct Case {
        const char16_t* type;
        bool shape;
    };
    // The kind is recognised in capitals too. A shape goes to source1 as one channel, a texture to
    // source2 with its three channels kept.
    for (const Case c : {Case{u"shape", true}, Case{u"SHAPE", true}, Case{u"texture", false}}) {
        SCOPED_TRACE(IString(c.type).asUTF8());
        PaintParams paint = *thePaintManager().getPaintParams();
        // Both sources are emptied first, so whatever is found afterwards was set by the call
        // under test.
        paint.setSource1(nullptr);
        paint.setSource2(nullptr);
        setBrushTextureSource(paint, held.get(), IString(c.type));
        ImagePaintObj* used = c.shape ? paint.source1 : paint.source2;
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(c.shape ? paint.source2 : paint.source1, nullptr);
        EXPECT_EQ(used->image()->getChannels(), c.shape ? 1 : 3);
        // brushShapeImage is given just the kind, so the parameters have to be in the paint
        // manager before it is asked.
        thePaintManager().setPaintParams(paint, true);

        const ilImageRef saved = brushShapeImage(IString(c.type));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->getChannels(), 4);
        std::vector<uint8_t> out(4 * 2 * 4);
        const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
        ASSERT_EQ(saved->readRegion(0, 0, 0, 4, 2, 1, out.data(), 0, 0, 0, 4, 2, 1, &four), 0);
        if (c.shape)
            for (int32_t i = 0; i < 8; ++i) {
                // Grey means the one channel is repeated: pixel 3 reads 60 in the first and third
                // byte, with full alpha.
                EXPECT_EQ(out[i * 4], 20 * i);
                EXPECT_EQ(out[i * 4 + 2], 20 * i);
                EXPECT_EQ(out[i * 4 + 3], 255);
            }
        // The other kind of texture is not there.
        EXPECT_FALSE(brushShapeImage(IString(c.shape ? u"texture" : u"shape")));
    }
    // No picture: the sources stay as they are.
    PaintParams untouched;
    setBrushTextureSource(untouched, nullptr, IString(u"shape"));
    EXPECT_EQ(untouched.source1, nullptr);
}

namespace {

// An installed and a user texture folder of the test's own.
class CaptureTextureFolders : public TpCustomBrushManager {
public:
    // Both folders exist before the object is published as the manager the program asks for its
    // texture folders.
    explicit CaptureTextureFolders(const std::filesystem::path& base)
        : TpCustomBrushManager(IString()), installed(base / "installed"), user(base / "user") {
        std::filesystem::create_directories(installed);
        std::filesystem::create_directories(user);
        publish(this);
    }
    IString installedTextureFolder() override { return text(installed); }
    IString customBrushFolder() override { return text(user); }
    IString userTextureFolder() override { return text(user); }
    // Ignored, so the program cannot lead the test away from its own folder.
    void setCustomBrushFolder(const IString&) override {}
    static IString text(const std::filesystem::path& p) {
        return IString(p.c_str(), ktString::UTF8);
    }
    std::filesystem::path installed, user;
};

// Read as binary, so the bytes compare exactly. A file that cannot be opened gives an empty
// string, which fails against the expected text.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(TpBrushChoice, ACapturedTextureIsSavedAmongTheUsersNotOverTheInstalledOne) {
    const std::filesystem::path base =
        std::filesystem::path(testing::TempDir()) / "captured_textures";
    // An earlier run that stopped halfway may have left files, and these could change the name
    // chosen for the capture.
    std::filesystem::remove_all(base);
    {
        // The inner block ends the folder manager's life before its folders are removed below.
        CaptureTextureFolders folders(base);
        { std::ofstream(folders.installed / "Web.tif", std::ios::binary) << "installed bytes"; }
        // The texture's name and kind are set before selectBrush(2), so the chosen brush already
        // carries them.
        presets.presets[2].customBrushName = IString(u"Web.tif");
        presets.presets[2].customBrushType = IString(u"shape");
        selectBrush(2);

        TpBrush* brush = &canvas.brush();
        brush->beginStroke(8.0f, 8.0f, 0);
        brush->endStroke();
        // The listener is set before the capture is made, and lifts the input suspension when the
        // capture is taken.
        brushCaptureListener().taken = [] { setBrushInputSuspended(0); };
        setBrushInputSuspended(1);
        brush->captureFromCanvas(8.0f, 8.0f);
        brushCaptureListener() = BrushCaptureListener();
        // The capture is only held at this point; no file is written until a preset is chosen.
        ASSERT_TRUE(isBrushImageCaptured());

        selectBrush(3); // the captured texture is saved now
        // Read from preset 2, which the capture was made for, although preset 3 is the current one
        // by now.
        const IString saved = presets.presets[2].customBrushName;
        EXPECT_NE(std::string(saved.asUTF8()), "Web.tif");
        EXPECT_EQ(fileBytes(folders.installed / "Web.tif"), "installed bytes");
        EXPECT_TRUE(std::filesystem::exists(folders.user / std::string(saved.asUTF8())));
        // The new file belongs in the user folder alone; the installed folder must neither gain a
        // file nor have its own changed.
        EXPECT_FALSE(std::filesystem::exists(folders.installed / std::string(saved.asUTF8())));
    }
    std::filesystem::remove_all(base);
}

namespace {

struct SavedCapture {
    std::string name, type;
    int calls = 0;
};
SavedCapture gSavedCapture;

// Stands in the place of the editor's saver. It writes no file, notes the name and kind it was
// given in a global, as a plain function has nowhere else to keep them, and reports success if
// there was an image.
bool rememberCapture(ilImage* image, const IString& name, const IString& type) {
    ++gSavedCapture.calls;
    gSavedCapture.name = name.asUTF8();
    gSavedCapture.type = type.asUTF8();
    return image != nullptr;
}

} // namespace

// The brush editor renames the brush's texture when a capture ends; the
// capture is kept under that new name (by the editor's saver, which also
// makes the icons), never over the old texture other brushes may share.
TEST_F(TpBrushChoice, ACaptureIsKeptUnderTheTextureNameThePresetHoldsNow) {
    const std::filesystem::path base =
        std::filesystem::path(testing::TempDir()) / "renamed_capture";
    std::filesystem::remove_all(base);
    {
        CaptureTextureFolders folders(base);
        { std::ofstream(folders.user / "Old.tif", std::ios::binary) << "shared texture"; }
        presets.presets[2].customBrushName = IString(u"Old.tif");
        presets.presets[2].customBrushType = IString(u"shape");
        // Chosen while the preset still names Old.tif, so the brush in use and the preset disagree
        // once the preset is renamed below.
        selectBrush(2);
        TpBrush* brush = &canvas.brush();
        brush->beginStroke(8.0f, 8.0f, 0);
        brush->endStroke();
        brushCaptureListener().taken = [] { setBrushInputSuspended(0); };
        setBrushInputSuspended(2);
        brush->captureFromCanvas(8.0f, 8.0f);
        brushCaptureListener() = BrushCaptureListener();
        ASSERT_TRUE(isBrushImageCaptured());

        // What the editor does when the capture ends: a new name and kind,
        // then the preset chosen again.
        presets.presets[2].customBrushName = IString(u"New.tif");
        presets.presets[2].customBrushType = IString(u"texture");
        // Emptied just before the choice, so the count covers this save alone.
        gSavedCapture = SavedCapture();
        setCapturedTextureSaver(&rememberCapture);
        // Choosing the same preset again is enough to have the capture saved.
        selectBrush(2);
        // Taken out again before the checks, so later tests save captures without it.
        setCapturedTextureSaver(nullptr);
        EXPECT_EQ(gSavedCapture.calls, 1);
        // The name comes from the preset as it is now, not from the brush as it was when the
        // capture was made.
        EXPECT_EQ(gSavedCapture.name, "New.tif");
        EXPECT_EQ(gSavedCapture.type, "texture");
        EXPECT_EQ(fileBytes(folders.user / "Old.tif"), "shared texture");
        // Saving uses the capture up, so a later choice of a preset has nothing left to save.
        EXPECT_FALSE(isBrushImageCaptured());
    }
    std::filesystem::remove_all(base);
}
