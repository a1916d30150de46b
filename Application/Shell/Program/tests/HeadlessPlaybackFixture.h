// The fixture of tests that play a whole recorded session headless: a
// scratch data folder of their own, the program's hooks, actions and paint
// core set up as at start-up, and all of it put back afterwards.
#pragma once

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

class HeadlessPlaybackFixture : public testing::Test {
protected:
    /// folder names the scratch folder (made unique per process).
    explicit HeadlessPlaybackFixture(const char* folder) : folder_(folder) {}

    void SetUp() override {
        base_ = std::filesystem::path(testing::TempDir()) /
                (std::string(folder_) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
        data_.emplace("XDG_DATA_HOME", base_.c_str());
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        platSetProgramFileName(KT_PROGRAM_PATH);
        installProgramHooks();
        registerActionCatalogue();
        registerStrokeEvents();
        registerBrushAction();
        initPaintCoreAtStartup(runner_);
    }
    void TearDown() override {
        // The paint manager lives as long as the process: a test that left
        // undo off would leave every later test's strokes unrecorded.
        EXPECT_FALSE(thePaintManager().setUndoSuspended(false))
            << "the test left the paint core's undo suspended";
        if (TpApplication* application = TpApplication::existing())
            application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
        TpWinSketchWindowController::setFrameWhenHeadless(false);
        platSetProgramFileName(nullptr);
        gdiplusShutdown();
        data_.reset();
        std::filesystem::remove_all(base_);
    }

    TpAppRunner runner_;
    std::filesystem::path base_;
    std::optional<PlatformTestSupport::ScopedEnv> data_;

private:
    const char* folder_;
};

/// Starts the program headless in a framed window of width x height, the
/// options set so far taken in, and answers its window controller; null,
/// with the failure recorded, when it did not start or shows no window.
inline TpWinSketchWindowController* startFramedWindow(int width, int height) {
    TpWinSketchWindowController::setFrameWhenHeadless(true);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.windowWidth = width;
    options.windowHeight = height;
    TpApplication* application = TpApplication::instance();
    application->init();
    if (!application->run()) {
        ADD_FAILURE() << "the program did not start";
        return nullptr;
    }
    auto* controller =
        dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
    if (controller == nullptr || controller->mainWindow() == nullptr) {
        ADD_FAILURE() << "the program shows no window";
        return nullptr;
    }
    return controller;
}
