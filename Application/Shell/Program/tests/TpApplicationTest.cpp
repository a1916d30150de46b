/*
 * Tests the application object from start to shutdown: its preferences, the data folder it starts
 * from, the menus it reads, its window, pools, canvas display and crash message. The fixture
 * points XDG_DATA_HOME at a scratch folder before a test makes the application, so tests plant
 * files there and look for what a run leaves behind. The usual path is instance(), init(), run(),
 * some checks, then shutdown(), after which existing() is null and the next instance() starts
 * afresh. Preferences, saved menus, action hooks and the paint manager's host callbacks are shared
 * by the whole process, so tests set them to known values first or put them back afterwards.
 */
#include "Application/Shell/Program/TpApplication.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpCanvasOperations.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Application/Shell/Win32/TpWinCrashReporting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>
#include <fstream>
#include <string>

#include <sched.h>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// One row type serves both kinds of preference: isFloat picks the accessor the key is used with,
// and a bool default is held as 0 or 1 so that both kinds compare as floats.
struct Preference {
    const char16_t* key;
    bool isFloat;
    float value; // the default (a bool as 0 or 1)
};

// The reset test walks this whole table for each flag, so a preference missing from a case's list
// is also checked to have been left alone.
const Preference kPreferences[] = {
    {u"Pen Pressure Multiplier", true, 1.0f},
    {u"Steady Stroke Smoothness", true, 0.2f},
    {u"Left Handed", false, 0},
    {u"Enable Rotate Canvas", false, 1},
    {u"Enable Brush Resize Opacity", false, 0},
    {u"Enable Color Brightness Saturation", false, 1},
    {u"Enable Color Brightness Only", false, 0},
    {u"Enable Color Saturation Only", false, 0},
};

// A bool comes back as 0.0f or 1.0f through the conditional's common type, so the result can be
// compared with p.value directly.
float valueOf(const Preference& p) {
    return p.isFloat ? userPreferenceFloat(IString(p.key)) : userPreferenceBool(IString(p.key));
}

// Moves a preference away from its default, writing through the reference the accessor returns.
// 7.0f differs from both float defaults (1.0 and 0.2), and a bool gets the opposite of its
// default: 0 becomes true, 1 becomes false. Afterwards valueOf(p) equals p.value only if something
// has reset it.
void setOff(const Preference& p) {
    if (p.isFloat)
        userPreferenceFloat(IString(p.key)) = 7.0f;
    else
        userPreferenceBool(IString(p.key)) = p.value == 0.0f;
}

/// Each test gets its own application-data folder.
class TpApplicationTest : public testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders, and
    // the removal clears what an earlier process with the same id left. The variable is set before
    // any test can make the application.
    void SetUp() override {
        base_ = fs::path(testing::TempDir()) / ("tpapp_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        data_.emplace("XDG_DATA_HOME", base_.c_str());
        installProgramHooks();
        registerActionCatalogue();
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    }
    // The order matters. The application goes first, while GDI+ and the redirected data folder
    // still stand, because a shutdown can write the preferences file. existing() is null when the
    // test has already shut the application down, and then there is nothing to do. The folder is
    // deleted last, once nothing writes to it.
    void TearDown() override {
        TpApplication::setWindowControllerFactory(nullptr);
        if (TpApplication* application = TpApplication::existing())
            application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        gdiplusShutdown();
        data_.reset();
        fs::remove_all(base_);
    }
    // Holds the per-version folders "1.0" and "2.0". It must match the path the application builds
    // below XDG_DATA_HOME, or planted files go unread.
    fs::path product() const { return base_ / "Verniq" / "Quillmere Nuvex Edition"; }

    fs::path base_;
    // Optional, so that the variable can be set in SetUp, once base_ is known, and released in
    // TearDown at a chosen moment rather than when the fixture is destroyed.
    std::optional<ScopedEnv> data_;
};

} // namespace

TEST_F(TpApplicationTest, RegistersItsPreferencesWithTheirDefaults) {
    TpApplication* application = TpApplication::instance();
    // Another test in the process may have changed the values. Flags 1 and 8 together reset every
    // row of the table but Steady Stroke Smoothness, which must therefore still hold its default
    // here.
    notifyPreferenceReset(1 | 8);
    for (const Preference& p : kPreferences) {
        SCOPED_TRACE(IString(p.key).asUTF8());
        EXPECT_FLOAT_EQ(valueOf(p), p.value);
    }
    EXPECT_FALSE(application->canRotateCanvas()); // no hardware driver here
}

TEST_F(TpApplicationTest, ResetsEachPreferenceOnItsFlags) {
    TpApplication::instance();
    struct Case {
        int32_t flags;
        std::vector<std::u16string> reset;
    };
    // Left Handed is listed under both 16 and 8. The empty rows check that flags 4 and 2 leave the
    // whole table alone.
    const Case cases[] = {
        {16, {u"Left Handed"}},
        {8, {u"Pen Pressure Multiplier", u"Left Handed", u"Enable Rotate Canvas"}},
        {1,
         {u"Enable Brush Resize Opacity", u"Enable Color Brightness Saturation",
          u"Enable Color Brightness Only", u"Enable Color Saturation Only"}},
        {4, {}},
        {2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        for (const Preference& p : kPreferences)
            setOff(p);
        notifyPreferenceReset(c.flags);
        for (const Preference& p : kPreferences) {
            SCOPED_TRACE(IString(p.key).asUTF8());
            const bool expectReset =
                std::find(c.reset.begin(), c.reset.end(), std::u16string(p.key)) != c.reset.end();
            // Checks both directions: a listed preference must be back at its default, and an
            // unlisted one must still hold the value setOff gave it.
            EXPECT_EQ(valueOf(p) == p.value, expectReset);
        }
    }
    notifyPreferenceReset(1 | 8);
    // No flag tried above resets this one, so it is put back by hand; otherwise 7.0 would stay for
    // later tests.
    userPreferenceFloat(u"Steady Stroke Smoothness") = 0.2f;
}

TEST_F(TpApplicationTest, AnInterfaceResetLaysTheLagoonOutForTheHandedness) {
    TpApplication::instance();
    const TpActionHooks saved = actionHooks();
    // The fields start as true, so finding nub and fullScreen false shows that the hook was really
    // handed false.
    struct Layout {
        int calls = 0;
        bool nub = true, fullScreen = true, leftHanded = true;
    };
    // Static so that the lambdas below can use it without a capture. Being static it also outlives
    // the test body, hence the fresh value assigned next.
    static Layout layout;
    layout = Layout();
    actionHooks().hasViewController = [] { return true; };
    actionHooks().setLagoonLayout = [](bool nub, bool fullScreen, bool leftHanded) {
        ++layout.calls;
        layout.nub = nub;
        layout.fullScreen = fullScreen;
        layout.leftHanded = leftHanded;
    };
    struct Case {
        int32_t flags;
        int calls;
    } cases[] = {{2, 0}, {16, 1}, {8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        layout = Layout();
        userPreferenceBool(u"Left Handed") = true;
        notifyPreferenceReset(c.flags);
        EXPECT_EQ(layout.calls, c.calls);
        if (c.calls) {
            EXPECT_FALSE(layout.nub);
            EXPECT_FALSE(layout.fullScreen);
            // The preference was set to true just before, and flags 16 and 8 both reset it to
            // false. A layout made before that reset would have been handed true and would fail
            // here.
            EXPECT_EQ(layout.leftHanded, userPreferenceBool(u"Left Handed"));
        }
    }
    // The real hooks return before the last reset, so that reset no longer reaches the lambdas
    // above.
    actionHooks() = saved;
    notifyPreferenceReset(1 | 8);
}

TEST_F(TpApplicationTest, FirstStartCopiesTheEarlierVersionsFolder) {
    struct Case {
        const char* name;
        bool newExists, newHasFile, oldHasFile;
        bool copied;
    };
    // The copy depends on whether the 2.0 folder holds anything, not on whether it exists: an
    // empty one is still filled, while one with a file in it is left as it is.
    const Case cases[] = {
        {"no 2.0 folder", false, false, true, true},
        {"empty 2.0 folder", true, false, true, true},
        {"2.0 folder in use", true, true, true, false},
        {"nothing earlier", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the 2.0 folder of the round before, which would otherwise count as in use.
        fs::remove_all(product());
        // Made in every round, so "nothing earlier" means a 1.0 folder without files, not a
        // missing one.
        fs::create_directories(product() / "1.0" / "BrushTextures");
        if (c.oldHasFile) {
            std::ofstream(product() / "1.0" / "userPreferences.xml")
                << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
                   "<float name=\"Pen Pressure Multiplier\" value=\"1.75\" default=\"1\"/>\n"
                   "</userPreferences>\n";
            std::ofstream(product() / "1.0" / "BrushTextures" / "grain.png") << "png";
        }
        if (c.newExists)
            fs::create_directories(product() / "2.0");
        // Needs newExists as well, since opening a stream does not create the folder.
        if (c.newHasFile)
            std::ofstream(product() / "2.0" / "keep.txt") << "mine";
        // Set to the default first, so that 1.75 afterwards can only have come from the 1.0 file,
        // copied and then read by init().
        userPreferenceFloat(u"Pen Pressure Multiplier") = 1.0f;

        TpApplication::instance()->init();
        EXPECT_EQ(fs::exists(product() / "2.0" / "BrushTextures" / "grain.png"), c.copied);
        EXPECT_FLOAT_EQ(userPreferenceFloat(u"Pen Pressure Multiplier"), c.copied ? 1.75f : 1.0f);
        if (c.newHasFile) {
            EXPECT_TRUE(fs::exists(product() / "2.0" / "keep.txt"));
        }
        TpApplication::instance()->shutdown();
    }
    userPreferenceFloat(u"Pen Pressure Multiplier") = 1.0f;
}

TEST_F(TpApplicationTest, StartingReadsTheUsersMarkingMenus) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string eight;
    // Eight commands, named 0 to 7 with the values 700 to 707, matching the lists expected below.
    for (int i = 0; i < 8; ++i)
        eight +=
            "<MMCmd name=\"" + std::to_string(i) + "\" value=\"" + std::to_string(700 + i) + "\"/>";
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no menu file
        std::vector<int32_t> mm2Commands; // empty: nothing read
    };
    // In the damaged file MM2 is complete and the break falls inside MM3's first command. Exactly
    // one menu must then be saved: MM2 is kept whole and MM3 is dropped.
    const Case cases[] = {
        {"the user's menu",
         head + "<LagoonMMDefinition version=\"1.1\"><MM name=\"MM2\">" + eight +
             "</MM></LagoonMMDefinition>",
         {700, 701, 702, 703, 704, 705, 706, 707}},
        {"no menu file", std::nullopt, {}},
        {"a damaged file keeps the menus before the damage",
         head + "<LagoonMMDefinition><MM name=\"MM2\">" + eight +
             "</MM><MM name=\"MM3\"><MMCmd </LagoonMMDefinition>",
         {700, 701, 702, 703, 704, 705, 706, 707}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(product());
        fs::create_directories(product() / "2.0");
        const fs::path file = product() / "2.0" / "LagoonMMDefinition.xml";
        if (c.file)
            std::ofstream(file, std::ios::binary) << *c.file;
        // The saved menus outlive an application, so without this the MM2 of an earlier round
        // could pass for one just read.
        clearSavedMarkingMenus();

        TpApplication::instance()->init();
        if (c.mm2Commands.empty()) {
            EXPECT_EQ(savedMarkingMenus().size(), 0u);
        } else {
            ASSERT_EQ(savedMarkingMenus().size(), 1u);
            EXPECT_EQ(savedMarkingMenu(u"MM2").commands, c.mm2Commands);
        }
        // Reading never changes the file, a damaged one included.
        if (c.file) {
            // Written and read in binary, so the comparison is byte for byte.
            std::ifstream in(file, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.file);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        TpApplication::instance()->shutdown();
    }
    clearSavedMarkingMenus();
}

// The factory hands back a null controller, so run() must return false. The shutdown that follows
// must not write the preferences file, unlike the one after a successful run in the next test.
// TearDown removes the factory.
TEST_F(TpApplicationTest, FailedWindowBuildStopsTheRunAndWritesNothing) {
    TpApplication::setWindowControllerFactory(
        [] { return std::unique_ptr<TpSketchWindowController>(); });
    TpApplication* application = TpApplication::instance();
    application->init();
    EXPECT_FALSE(application->run());
    EXPECT_FALSE(application->hasRunStarted());
    EXPECT_EQ(application->getWindowController(), nullptr);
    application->shutdown();
    EXPECT_EQ(TpApplication::existing(), nullptr);
    EXPECT_FALSE(fs::exists(product() / "2.0" / "userPreferences.xml"));
}

TEST_F(TpApplicationTest, RunMakesABlankDocumentAndShutdownWritesThePreferences) {
    TpApplication* application = TpApplication::instance();
    application->init();
    // The file does not exist, yet run() must still succeed and end with the blank 1680 by 1050
    // document.
    EXPECT_TRUE(application->setFileToOpen(IString(u"/nonexistent/kept.png"))); // kept for run
    ASSERT_TRUE(application->run());
    EXPECT_TRUE(application->hasRunStarted());
    ASSERT_NE(application->getWindowController(), nullptr);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->canvasWidth(), 1680);
    EXPECT_EQ(document->canvasHeight(), 1050);
    application->shutdown();
    EXPECT_EQ(TpSketchDocumentManager::instance().current(), nullptr);
    EXPECT_TRUE(fs::exists(product() / "2.0" / "userPreferences.xml"));
}

// The application's pools are made for the processors the process may run
// on. Held to one (taskset, a container's share), every banded pass runs on
// the thread that asks for it, as with no pool at all: no helper shares the
// one processor with it. Held to two, a pass gets one helper.
TEST_F(TpApplicationTest, ItsPoolsHaveAThreadForEachProcessorTheProcessMayUse) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // The processors are taken from the allowed set rather than counted from 0, because a
    // container may not grant processor 0, and a mask with no permitted processor is refused.
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    ASSERT_FALSE(processors.empty());
    for (size_t held : {size_t(1), size_t(2)}) {
        // A machine that grants a single processor runs only the first round.
        if (held > processors.size())
            continue;
        SCOPED_TRACE("held to " + std::to_string(held) + " processors");
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (size_t i = 0; i < held; ++i)
            CPU_SET(processors[i], &mask);
        // Set before the application is made, since its pools take their size from this mask.
        // Threads started afterwards inherit it.
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
        TpApplication* application = TpApplication::instance();
        application->init();
        // Kept rather than asserted at once: a failed assertion leaves the test, and the narrowed
        // mask would stay in force for the tests after it. It is checked once the mask is
        // restored.
        const bool ran = application->run();
        // The counters are atomic because parts of the pass may run on several threads at once;
        // caller is the thread that asks for the pass.
        struct Pass {
            std::thread::id caller = std::this_thread::get_id();
            std::atomic<int> parts{0};
            std::atomic<int> elsewhere{0};
        } pass;
        // Read before shutdown(), after which instance() is the built-in pool again.
        const int32_t threads = ktUtil::ThreadPool::instance().threadCount();
        const int32_t background = ktUtil::ThreadPool::background().threadCount();
        const int queue = ktUtil::ThreadedTaskQueue::instance().threadCount();
        const int32_t helpers = ktUtil::ThreadPool::instance().run(
            8, 64,
            [](void* data, int32_t, int32_t) {
                auto* p = static_cast<Pass*>(data);
                ++p->parts;
                if (std::this_thread::get_id() != p->caller)
                    ++p->elsewhere;
            },
            &pass);
        application->shutdown();
        ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
        ASSERT_TRUE(ran);
        EXPECT_EQ(threads, int32_t(held));
        EXPECT_EQ(background, int32_t(held));
        EXPECT_EQ(queue, int(held));
        // The asking thread works too, so helpers are one fewer than the threads: none when held
        // to one processor, one when held to two.
        EXPECT_EQ(helpers, int32_t(held) - 1);
        EXPECT_EQ(pass.parts.load(), 64);
        // With a helper, how the 64 parts are shared out depends on scheduling, so the split is
        // checked only when there is none.
        if (held == 1) {
            EXPECT_EQ(pass.elsewhere.load(), 0) << "every part on the asking thread";
        }
        EXPECT_EQ(&ktUtil::ThreadPool::instance(), &ktUtil::ThreadPool::builtIn())
            << "the pools go with the application";
    }
}

// The marking-menu tool makes its menus with the tool manager, before the
// brush library has named its presets' commands; once the run has them,
// the menus are made again and show every brush of their definitions (the
// lagoon's Brushes menu had kept only Swap Brushes and Brush Palette).
TEST_F(TpApplicationTest, RunMakesTheMarkingMenusWithTheBrushesCommands) {
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    TpMM* tool = TpMM::instance();
    ASSERT_NE(tool, nullptr);
    struct Item {
        const char* name;
        int32_t position;
        int32_t command;
    };
    // Positions run counter-clockwise from east in steps of two: 0 east, 4 north, 8 west, 12
    // south.
    const Item brushes[] = {
        {"Marker, north-west", 6, 517},    {"Pencil, north", 4, 514},
        {"Airbrush, north-east", 2, 516},  {"Swap Brushes, west", 8, 505},
        {"Paintbrush, east", 0, 509},      {"Ballpoint Pen, south-west", 10, 510},
        {"Brush Palette, south", 12, 513}, {"Hard Eraser, south-east", 14, 511}};
    // Fetched after run(), which makes the menus again.
    TpMarkingMenu* menu = tool->menuAt(1);
    ASSERT_NE(menu, nullptr);
    for (const Item& item : brushes) {
        SCOPED_TRACE(item.name);
        EXPECT_NE(menu->markMenu().itemAtPosition(item.position), nullptr);
        EXPECT_EQ(menu->markMenu().dataAtPosition(item.position), item.command);
    }
    application->shutdown();
}

TEST_F(TpApplicationTest, AQuarterTurnExchangesTheSidesOfTheCanvasAndItsDisplay) {
    // The main window and its canvas view, headless too, and the program's
    // paint-core host, whose stacks composite into the canvas views.
    TpWinSketchWindowController::setFrameWhenHeadless(true);
    // A copy, put back at the end because the paint manager is shared with other tests.
    const PaintHostCallbacks previousHost = thePaintManager().hostCallbacks();
    installPaintHostCallbacks();
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    PaintManager& paint = thePaintManager();
    // Looks the view and its display up on every call, so a display replaced by the turn is not
    // missed. A missing view or display gives 0 by 0, which cannot match a real canvas.
    auto displaySize = [&paint] {
        TpLayerStackView* view =
            TpLayerStackView::fromHostView(paint.getStackViewId(PaintManager::kCurrent));
        ilImage* display = view ? view->displayImage() : nullptr;
        return display ? std::pair(display->getWidth(), display->getHeight()) : std::pair(0, 0);
    };
    // A canvas of the window's size, whose display has the same size.
    const int32_t width = document->canvasWidth(), height = document->canvasHeight();
    // On a square canvas the exchange of sides could not be seen.
    ASSERT_NE(width, height);
    ASSERT_EQ(displaySize(), std::pair(width, height));

    ASSERT_TRUE(rotateCanvas(true));
    EXPECT_EQ(displaySize(), std::pair(height, width));
    EXPECT_EQ(document->canvasWidth(), height);
    EXPECT_EQ(document->canvasHeight(), width);
    // Turning back must restore the first size, so the sides are exchanged again rather than set
    // once.
    ASSERT_TRUE(rotateCanvas(false));
    EXPECT_EQ(displaySize(), std::pair(width, height));
    EXPECT_EQ(document->canvasWidth(), width);
    // Shut down while the host it ran with is still installed; the frame setting and the former
    // callbacks come back after that.
    application->shutdown();
    TpWinSketchWindowController::setFrameWhenHeadless(false);
    thePaintManager().hostCallbacks() = previousHost;
}

// Calls the crash callback directly, without any crash, and reads the message from the log of
// automatically answered dialogs. With no application the log must stay empty; with a run's blank
// document open there must be exactly one message.
TEST_F(TpApplicationTest, AfterACrashTheUserIsToldOnlyWhenADocumentIsOpen) {
    platClearAutoAnswerLog();
    crashCallback(); // no application: nothing
    EXPECT_TRUE(platAutoAnswerLog().empty());
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    // Cleared again so that anything logged during start-up is not counted.
    platClearAutoAnswerLog();
    crashCallback();
    const std::vector<std::string> told = platAutoAnswerLog();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Verniq Quillmere Nuvex Edition has experienced a problem"),
              std::string::npos)
        << told[0];
    application->shutdown();
}
