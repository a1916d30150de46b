// Pen-ink documents opened in the program (its start-up steps and
// application object in this process): a three-layer WPI recording becomes
// a new picture of three layers with its strokes where the fit puts them;
// the importer's information per format.

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/InkDocuments/ktKestraImporter.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/PenInkFixtures.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// Runs the real application in the test process for each test, with its data under a scratch
// directory. SetUp leaves an empty 400 x 300 document open, and the pixel positions in the tests
// depend on that size.
class TpPenInkImport : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files;
        // clearing first removes what an earlier run with the same id left.
        base_ = fs::path(testing::TempDir()) / ("penink_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        // The environment points at the scratch directory before any start-up step runs, so that
        // code reading these variables later finds it.
        data_.emplace("XDG_DATA_HOME", base_.c_str());
        state_.emplace("XDG_STATE_HOME", base_.c_str());
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        installProgramHooks();
        registerActionCatalogue();
        registerStrokeEvents();
        registerBrushAction();
        initPaintCoreAtStartup(runner_);
        // The options are one object for the whole process, so they are filled before init and
        // run, and TearDown puts the defaults back for the next test.
        TpStartupOptions& options = TpStartupOptions::instance();
        options.windowWidth = 400;
        options.windowHeight = 300;
        TpApplication* application = TpApplication::instance();
        application->init();
        ASSERT_TRUE(application->run());
        controller_ =
            dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
        ASSERT_NE(controller_, nullptr);
        // The picture a pen-ink document replaces gives it its canvas size.
        TpFileNewAction blank;
        blank.canvasWidth = 400;
        blank.canvasHeight = 300;
        ASSERT_TRUE(controller_->newDocument(&blank));
    }
    void TearDown() override {
        // TearDown also runs when an assertion ended SetUp early, so there may be no application
        // to shut down. The rest undoes SetUp in reverse: the application goes before GDI+, and
        // the directory goes last.
        if (TpApplication* application = TpApplication::existing())
            application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        gdiplusShutdown();
        state_.reset();
        data_.reset();
        fs::remove_all(base_);
    }
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = base_ / name;
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the path is returned. Binary mode keeps the bytes as given.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    bool open(const std::string& path) {
        TpOpenFileAction action{ktOS::Filename(IString(path.c_str(), ktString::UTF8))};
        action.isKestraFile = action.openAsTemplate = true;
        return controller_->openFile(&action);
    }
    /// The alpha of the stack pixel (x, y) of layer `position` (1-based).
    int alphaAt(int32_t position, int x, int y) {
        // A missing stack, layer or image gives -1, which satisfies neither the "greater than 0"
        // nor the "equal to 0" checks, so an absent layer cannot pass for an empty one.
        LayerStack* stack = thePaintManager().getStack(controller_->document()->stackHandle());
        Layer* layer = stack ? stack->findLayer(position) : nullptr;
        if (!layer || !layer->colorImage)
            return -1;
        // The canvas is 400 x 300; the layer is read whole, bottom row first.
        std::vector<uint8_t> pixels(400 * 300 * 4);
        layer->colorImage->readRegion(0, 0, 0, 400, 300, 1, pixels.data(), 0, 0, 0, 400, 300, 1,
                                      nullptr);
        // Four bytes a pixel with alpha last, and y counted from the bottom: (200, 150) reads byte
        // (150 * 400 + 200) * 4 + 3 = 240803.
        return pixels[(size_t(y) * 400 + size_t(x)) * 4 + 3];
    }

    TpAppRunner runner_;
    fs::path base_;
    // Optional, so that SetUp chooses when the variables are set and TearDown ends them before the
    // directory is removed.
    std::optional<ScopedEnv> data_, state_;
    TpWinSketchWindowController* controller_ = nullptr;
};

} // namespace

TEST_F(TpPenInkImport, AThreeLayerRecordingOpensAsThreeLayersFittedToTheCanvas) {
    const std::string path = (base_ / "three.wpi").string();
    ASSERT_TRUE(penink::writeThreeLayerRecording(path));
    ASSERT_TRUE(open(path));
    TpSketchDocument* doc = controller_->document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->canvasWidth(), 400);
    EXPECT_EQ(doc->canvasHeight(), 300);
    LayerStack* stack = thePaintManager().getStack(doc->stackHandle());
    ASSERT_NE(stack, nullptr);
    // Stops here on a wrong count, since the probes below address layers 1 to 3 by position.
    ASSERT_EQ(stack->getLayerCount(), 3);
    // Each layer holds its own stroke where the fit puts it, and no other.
    struct Probe {
        int32_t layer;
        int x, y;
        bool inked;
    };
    // Layer 1 is inked along y = 225, layer 2 along x = 200, and layer 3 on a slant through the
    // centre. The empty probes sit mostly where another layer has ink, such as (200, 225) on layer
    // 3, so strokes on the wrong layer show up. Layer 1 at (200, 75) mirrors (200, 225) and
    // catches a picture turned upside down.
    const Probe probes[] = {
        {1, 60, 225, true},  {1, 200, 225, true}, {1, 340, 225, true},  {1, 200, 150, false},
        {1, 200, 75, false}, {2, 200, 80, true},  {2, 200, 150, true},  {2, 100, 225, false},
        {3, 125, 112, true}, {3, 275, 187, true}, {3, 200, 225, false}, {3, 60, 225, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE("layer " + std::to_string(p.layer) + " at " + std::to_string(p.x) + ", " +
                     std::to_string(p.y));
        const int alpha = alphaAt(p.layer, p.x, p.y);
        if (p.inked)
            EXPECT_GT(alpha, 0);
        else
            EXPECT_EQ(alpha, 0);
    }
}

TEST_F(TpPenInkImport, TheImporterClaimsItsExtensionsAndReportsPerFormat) {
    ktKestraImporter importer;
    struct Case {
        const char* name;
        std::string path;
        bool read;
        int32_t layers;
    };
    const std::string wpi = (base_ / "three.wpi").string();
    ASSERT_TRUE(penink::writeThreeLayerRecording(wpi));
    // The load pass at the end takes cases[2], so the InkML document must stay third. Its second
    // trace group has no trace and still counts as a layer, giving 2.
    const std::vector<Case> cases = {
        {"a recording", wpi, true, 3},
        {"a recording that does not parse", file("bad.wpi", "not a recording"), true, 0},
        {"an InkML document",
         file("two.wac", "<ink><tracegroup id='layer0'><trace contextRef='#c'>1 1,5 5</trace>"
                         "</tracegroup><tracegroup id='layer1'/></ink>"),
         true, 2},
        {"an InkML document that does not load", file("bad.wac", "<notink/>"), false, 0},
        {"another extension", file("x.png", "<ink/>"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFileInfo info;
        // The two formats differ on bad content: a recording that does not parse still reads as
        // true with 0 layers, while a bad InkML document returns false. The size is 100 x 100 in
        // every case, so it says nothing about the document.
        EXPECT_EQ(importer.readInfo(IString(c.path.c_str(), ktString::UTF8), info), c.read);
        EXPECT_EQ(info.width, 100);
        EXPECT_EQ(info.height, 100);
        EXPECT_EQ(info.layerCount, c.layers);
    }
    // The name alone decides, whatever the case of its extension; these paths need not exist.
    EXPECT_TRUE(importer.canReadFile(u"/any/where/pen.WPI"));
    EXPECT_TRUE(importer.canReadFile(u"pen.wac"));
    EXPECT_FALSE(importer.canReadFile(u"pen.inkml"));
    EXPECT_FALSE(importer.canReadFile(u"picture.tif"));
    int32_t w = 0, h = 0;
    // The size comes from the open 400 x 300 canvas and not from the file, so a path that does not
    // exist still succeeds. Starting from 0 shows that both values were written.
    EXPECT_TRUE(importer.getImageSize(u"/no/such.wpi", w, h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);

    // The manager's load pass reaches the importer for a ".wac" file: the
    // flattened document, of the current canvas's size.
    ilImageRef picture;
    ktString::CString format;
    ktImageFileManager::instance()->readImage(
        picture, IString(cases[2].path.c_str(), ktString::UTF8), format, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getWidth(), 400);
    EXPECT_EQ(format, ktString::CString("WAC"));
}

TEST_F(TpPenInkImport, DocumentsWithoutExtentPaintAtTheCentre) {
    // Two samples at one position: no extent to scale by; the dab lands on
    // the canvas centre instead of nowhere.
    const std::string path =
        file("dot.wac",
             "<ink><tracegroup id='layer0'><trace contextRef='#c'>7 7 0 1023,7 7 0 1023</trace>"
             "</tracegroup></ink>");
    // Opened quietly: nothing on the painter's console.
    testing::internal::CaptureStdout();
    // The result is kept and asserted only after the capture has ended, because an assertion that
    // returned in between would leave standard output captured for later tests.
    const bool opened = open(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(opened);
    // Both samples are at (7, 7), so width and height are 0 and the dab goes to (400 / 2, 300 /
    // 2). The second probe shows that the ink stays local.
    EXPECT_GT(alphaAt(1, 200, 150), 0);
    EXPECT_EQ(alphaAt(1, 100, 50), 0);
}
