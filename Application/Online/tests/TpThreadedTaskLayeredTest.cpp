// Layered documents through the open and save jobs, on layer stacks of a
// small paint-core context of the test's own (no views: a stack's canvas
// is then the document's).

#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Application/Online/TpThreadedTaskOpenFile.h"
#include "Application/Online/TpThreadedTaskSaveFile.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ktString::IString;

namespace {

// Maps stack handles to layer stacks so that the jobs, which are given only a handle, can find
// them. The pointers are raw; each holds one reference taken in make and released in the fixture's
// TearDown.
class JobStacks : public PaintCoreContext {
public:
    LayerStack* resolveStack(int32_t* stackHandle) override {
        const auto found = slots.find(*stackHandle);
        return found == slots.end() ? nullptr : found->second;
    }
    // Searches the stacks in ascending handle order and stops at the first that has the layer. The
    // stack handle is written for each stack visited, so after a miss it names the last one tried;
    // only a position other than -1 makes it meaningful.
    void locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) override {
        *position = -1;
        for (auto& [handle, stack] : slots) {
            *stackHandle = handle;
            *position = stack->indexOfHandle(layerHandle);
            if (*position != -1)
                return;
        }
    }
    // Fixed answers for an idle program: no stroke under way and no navigation, so nothing here
    // depends on user input.
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table; }

    // Call it once for each handle, as the map keeps one pointer per handle and TearDown releases
    // just that one.
    LayerStack* make(int32_t handle) {
        auto* stack = new LayerStack(handle, nullptr);
        stack->ref();
        slots[handle] = stack;
        return stack;
    }

    PaintHostCallbacks table;
    std::map<int32_t, LayerStack*> slots;
};

// Three layers of 64 x 48, each a solid patch of its own colour.
ktLayeredDocument threeLayers() {
    ktLayeredDocument document;
    document.width = 64;
    document.height = 48;
    ktString::CString error;
    for (int i = 0; i < 3; ++i) {
        ktDocumentLayer layer;
        layer.name = ("Layer " + std::to_string(i + 1)).c_str();
        EXPECT_TRUE(layer.image.allocate(20, 10, 4, error));
        // The 20 x 10 patches start at (0, 0), (10, 5) and (20, 10), so neighbours overlap and a
        // changed layer order would alter the composite. The first channel runs 0, 60, 120 and the
        // second 200, 140, 80.
        layer.image.x = 10 * i;
        layer.image.y = 5 * i;
        for (size_t p = 0; p < layer.image.pixels.size(); p += 4) {
            layer.image.pixels[p + 0] = uint8_t(60 * i);
            layer.image.pixels[p + 1] = uint8_t(200 - 60 * i);
            layer.image.pixels[p + 2] = 90;
            layer.image.pixels[p + 3] = 255;
        }
        document.layers.push_back(std::move(layer));
    }
    document.currentLayer = 2;
    return document;
}

class TpThreadedTaskLayered : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        // The context is global to the process; the previous one is kept so TearDown can put it
        // back.
        previous_ = setPaintCoreContext(&stacks_);
        // The screen buffer and its size are static, shared by all stacks, so they are cleared
        // both before and after a test.
        LayerStack::screenBuffer.reset();
        LayerStack::screenWidth = LayerStack::screenHeight = 0;
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::path(testing::TempDir()) / ("layeredjob_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The stacks are released while the test's context is still installed; the previous one
        // returns only afterwards.
        for (auto& [handle, stack] : stacks_.slots)
            stack->unref();
        stacks_.slots.clear();
        LayerStack::screenBuffer.reset();
        LayerStack::screenWidth = LayerStack::screenHeight = 0;
        setPaintCoreContext(previous_);
        fs::remove_all(folder_);
        gdiplusShutdown();
    }

    JobStacks stacks_;
    PaintCoreContext* previous_ = nullptr;
    fs::path folder_;
};

// The stack's picture over its 64 x 48 canvas.
std::vector<uint8_t> pictureOf(int32_t stack) {
    // An unknown handle gives an empty picture, and two empty pictures compare equal, so the test
    // checks the size before it compares.
    LayerStack* s = ktStackDocument::resolve(stack);
    if (!s)
        return {};
    return ktStackDocument::composite(*s, ktStackDocument::Canvas{0, 0, 64, 48}).pixels;
}

} // namespace

// A document saved by the save job and opened by the open job into another
// stack comes back with its layers and pixels; a truncated copy of the file
// fails to open and leaves the stack it was to fill as it was.
TEST_F(TpThreadedTaskLayered, SavedDocumentOpensAgainAndABrokenFileChangesNothing) {
    ktString::CString error;
    ASSERT_TRUE(ktStackDocument::replaceLayers(*stacks_.make(1), threeLayers(), error))
        << error.asChar();
    // The flat picture handed to the save. Its pixels are never filled in, because the comparisons
    // below use the layer stacks and not this image.
    auto* picture =
        new ilDKMemoryImg(ilSize(64, 48, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef pictureRef(picture);
    ASSERT_EQ(picture->validate(), 0);

    const fs::path target = folder_ / "layers.tif";
    const IString targetText(target.c_str(), ktString::UTF8);
    ImageFileInfo info;
    info.width = 64;
    info.height = 48;
    TpThreadedTaskSaveFile save(picture, 1, &info,
                                TpThreadedTaskSaveFile::makeTemporaryPath(targetText), targetText,
                                ktString::CString(".tif"), false);
    ASSERT_EQ(save.execute(), 0);
    ASSERT_TRUE(save.succeeded());

    // Stack 2 starts from an empty document, so the three layers found in it later can only have
    // come from the file.
    ASSERT_TRUE(ktStackDocument::replaceLayers(*stacks_.make(2), ktLayeredDocument(), error));
    ImageFileInfo read;
    TpThreadedTaskOpenFile open(targetText, 2, ktString::CString(), false, &read);
    EXPECT_EQ(open.execute(), 0);
    ASSERT_TRUE(open.image());
    EXPECT_EQ(open.image()->getWidth(), 64);
    EXPECT_EQ(stacks_.slots[2]->getLayerCount(), 3);
    EXPECT_EQ(read.layerCount, 3);
    const std::vector<uint8_t> saved = pictureOf(1);
    ASSERT_EQ(saved.size(), size_t(64 * 48 * 4));
    // Row 12, column 12 lies in the second patch alone, which spans x 10 to 29 and y 5 to 14. An
    // opaque pixel there rules out two blank pictures that merely match.
    EXPECT_EQ(saved[(12 * 64 + 12) * 4 + 3], 255) << "inside the patches";
    EXPECT_EQ(pictureOf(2), pictureOf(1));

    // The first half of the file only.
    std::ifstream in(target, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path broken = folder_ / "broken.tif";
    std::ofstream(broken, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // Opens into stack 2, which still holds the document read above, so a load that replaced
    // layers before it failed would show in the count or the pixels.
    TpThreadedTaskOpenFile fails(IString(broken.c_str(), ktString::UTF8), 2, ktString::CString(),
                                 false, nullptr);
    EXPECT_NE(fails.execute(), 0);
    EXPECT_FALSE(fails.image());
    EXPECT_EQ(stacks_.slots[2]->getLayerCount(), 3);
    EXPECT_EQ(pictureOf(2), pictureOf(1));
}
