/*
 * Drives the sketch main window headless, through the messages that menus, accelerators, other
 * processes and gestures would send, and checks the document, view or hooks afterwards. The
 * fixture resets the process-wide hooks and scripted dialog answers, and build() creates a
 * controller with its window and a small document. A test usually sets its hooks, calls build(),
 * sends a message, pumps the queue and then inspects the result. Hooks, environment variables and
 * preferences outlive a test, so TearDown or the test itself has to put them back.
 */
#include "Application/Document/Win32/TpWin32SketchWindow.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/Win32/ktDDEClient.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/DDE/Dde.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using ktString::IString;
namespace ids = TpSketchMenuIds;

namespace {

IString fromUtf8(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

// Runs a short message loop. It stops when the queue is empty, and after 1000 messages at the
// latest, so a window that keeps posting to itself cannot hang a test.
void pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // The quit message has already been removed from the queue here, so a caller cannot find
        // it afterwards.
        if (msg.message == WM_QUIT)
            break;
        bool translated = false;
        // The first table that translates the key wins. The message is then not dispatched, so one
        // key press cannot run a command twice.
        for (const auto& [window, table] : TpWin32Window::acceleratorList())
            if (!translated && TranslateAcceleratorW(window, table, &msg))
                translated = true;
        if (translated)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Counts the commands that reach the hotkey handler.
class CountingHotkeys : public TpWinHotkeyHandler {
public:
    // Does not call the base class, so a hotkey is counted without its real effect. A missing
    // entry starts at zero.
    void menuCommand(int32_t command) override { ++counts[command]; }
    std::map<int32_t, int> counts;
};

std::vector<std::u16string> popupTitles(HMENU bar) {
    std::vector<std::u16string> titles;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        // Holds 63 characters and the terminator; a longer title would be cut. Items are read by
        // position because popups have no command id to look them up by.
        char16_t text[64] = {};
        GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        titles.emplace_back(text);
    }
    return titles;
}

HGLOBAL blockOf(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    // A moveable block has no fixed address, so it must be locked for the copy. It is returned
    // unlocked, and the receiver of the message is expected to free it.
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// A packed 32-bit bottom-up DIB of the size, opaque red.
std::vector<uint8_t> packedDib(int32_t width, int32_t height) {
    BITMAPINFOHEADER header;
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    // Rows of 32-bit pixels need no padding, so 6 by 5 gives 40 header bytes plus 120 pixel bytes,
    // 160 in all. The vector starts zeroed, which leaves blue and green at 0.
    std::vector<uint8_t> bytes(sizeof(header) + static_cast<size_t>(width) * height * 4);
    std::memcpy(bytes.data(), &header, sizeof(header));
    for (size_t i = sizeof(header); i + 3 < bytes.size(); i += 4) {
        bytes[i + 2] = 255; // red
        bytes[i + 3] = 255;
    }
    return bytes;
}

class TpSketchMainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "checked headless";
        // Paired with the shutdown at the end of TearDown, which runs only after the controller
        // and its images are gone.
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        platSetProgramFileName(KT_PROGRAM_FILE);
        registerActionCatalogue();
        // The process id keeps test processes running side by side out of each other's folder.
        folder = testing::TempDir() + "mainwin_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        platSetAutoAnswerRulesText("");
        platClearAutoAnswerLog();
        sketchWindowHooks() = TpSketchWindowHooks();
        TpWinHotkeyHandler::setInstance(&hotkeys);
        TpWinSketchWindowController::setFrameWhenHeadless(true);
        // Looks up the current controller on each call, so the hook stays right when build()
        // replaces the controller.
        actionHooks().windowController = []() -> TpFileCommandTarget* {
            return TpSketchWindowController::current();
        };
    }
    void TearDown() override {
        if (std::string(platWindowBackendName()) != "headless")
            return;
        // The controller goes first, while the hooks and the hotkey handler it may call are still
        // in place. Messages it leaves behind are pumped before those are removed.
        controller.reset();
        pump();
        TpWinSketchWindowController::setFrameWhenHeadless(false);
        actionHooks().windowController = nullptr;
        // The handler is a member of this fixture, so the global pointer must be cleared before
        // the fixture is destroyed.
        TpWinHotkeyHandler::setInstance(nullptr);
        sketchWindowHooks() = TpSketchWindowHooks();
        symmetryMirrorX = symmetryMirrorY = false;
        // Left set, the variable would add the Recording menu to the windows of later tests.
        unsetenv("KLV_ACTION");
        platSetAutoAnswerRulesText("");
        platSetProgramFileName(nullptr);
        std::filesystem::remove_all(folder);
        gdiplusShutdown();
    }
    // Can be called again within a test to create the window anew under changed hooks or
    // environment. Its assertions only return from this method; they do not stop the calling test.
    void build() {
        controller.reset(); // it takes its document along
        controller = std::make_unique<TpWinSketchWindowController>();
        TpSketchWindowController::Placement placement;
        placement.width = 400;
        placement.height = 300;
        ASSERT_TRUE(controller->buildWindows(placement));
        ASSERT_NE(controller->mainWindow(), nullptr);
        // The size is given in the action, so the first document is 16 by 8 whatever the
        // preferences say.
        TpFileNewAction action;
        action.canvasWidth = 16;
        action.canvasHeight = 8;
        ASSERT_TRUE(controller->newDocument(&action));
        pump();
    }
    // Asked of the controller each time, because build() replaces the window. A test that needs
    // the handle after closing must keep its own copy.
    HWND window() const { return controller->mainWindow(); }
    // SendMessageW returns once the command has been handled; the pump then delivers whatever the
    // command posted.
    void command(int32_t id) {
        SendMessageW(window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
        pump();
    }
    bool logMentions(const std::string& text) const {
        for (const std::string& line : platAutoAnswerLog())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<TpWinSketchWindowController> controller;
    CountingHotkeys hotkeys;
    std::string folder;
};

} // namespace

TEST_F(TpSketchMainWindowTest, MenuBarShowsRecordingOnlyWithTheVariableAndTheSiblingWhenInstalled) {
    build();
    EXPECT_EQ(popupTitles(GetMenu(window())),
              (std::vector<std::u16string>{u"&File", u"&Edit", u"&Image", u"&View", u"&Tools",
                                           u"&Window", u"&Help"}));
    // GetMenuState answers -1 for an id that is not in the menu, so this shows the record item is
    // absent, not merely greyed.
    EXPECT_EQ(GetMenuState(GetMenu(window()), ids::kRecord, MF_BYCOMMAND), UINT(-1));

    // The variable and the hook are set before the second build(), since the menu bar is expected
    // to differ only in the new window.
    setenv("KLV_ACTION", "1", 1);
    sketchWindowHooks().isDesignerAvailable = [] { return true; };
    build();
    EXPECT_EQ(popupTitles(GetMenu(window())),
              (std::vector<std::u16string>{u"&File", u"&Edit", u"&Image", u"&View", u"&Tools",
                                           u"&Window", u"&Recording", u"Application", u"&Help"}));
    char16_t text[64] = {};
    GetMenuStringW(GetMenu(window()), ids::kOpenInDesigner, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"Open copy in Quillmere Designer");
    GetMenuStringW(GetMenu(window()), ids::kPreferences, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"Pre&ferences...\tCtrl+,");
}

TEST_F(TpSketchMainWindowTest, InitMenuChecksFollowSymmetryAndPucks) {
    sketchWindowHooks().isColorPuckShown = [] { return true; };
    sketchWindowHooks().isBrushPuckShown = [] { return false; };
    build();
    HMENU bar = GetMenu(window());
    // Covers all four combinations, so a check mark tied to the wrong axis shows up in the mixed
    // cases.
    struct Case {
        bool x, y;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << c.y);
        symmetryMirrorX = c.x;
        symmetryMirrorY = c.y;
        // No menu is really opened here, so the message that precedes opening is sent by hand to
        // refresh the check marks.
        SendMessageW(window(), WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        EXPECT_EQ((GetMenuState(bar, ids::kSymmetryX, MF_BYCOMMAND) & MF_CHECKED) != 0, c.x);
        EXPECT_EQ((GetMenuState(bar, ids::kSymmetryY, MF_BYCOMMAND) & MF_CHECKED) != 0, c.y);
        EXPECT_NE(GetMenuState(bar, ids::kColorPuck, MF_BYCOMMAND) & MF_CHECKED, 0u);
        EXPECT_EQ(GetMenuState(bar, ids::kBrushPuck, MF_BYCOMMAND) & MF_CHECKED, 0u);
    }
    // The menu's own symmetry commands flip the flags.
    symmetryMirrorX = false;
    // Run twice, from off to on and back, to show that the command toggles and does not just set
    // the flag.
    command(ids::kSymmetryX);
    EXPECT_TRUE(symmetryMirrorX);
    command(ids::kSymmetryX);
    EXPECT_FALSE(symmetryMirrorX);
}

TEST_F(TpSketchMainWindowTest, ToolsItemsRunTheirCatalogueCommandOnce) {
    // Static so that the lambda can reach it without a capture. It is cleared because it keeps its
    // contents when the test is repeated in one process.
    static std::vector<int32_t> ran;
    ran.clear();
    toolServices().executeCommand = [](int32_t id) { ran.push_back(id); };
    build();
    HMENU bar = GetMenu(window());
    // Positions count from zero: File 0, Edit 1, Image 2, View 3, Tools 4. A popup inserted before
    // Tools would shift this index.
    HMENU tools = GetSubMenu(bar, 4);
    ASSERT_NE(tools, nullptr);
    std::vector<int32_t> items;
    for (int i = 0; i < GetMenuItemCount(tools); ++i) {
        const int32_t id = int32_t(GetMenuItemID(tools, i));
        EXPECT_GE(id, ids::kCatalogueFirst);
        EXPECT_LE(id, ids::kCatalogueLast);
        items.push_back(id);
        command(id);
    }
    EXPECT_FALSE(items.empty());
    // Comparing the whole lists checks the order as well as the count: a command run twice or not
    // at all makes them differ.
    EXPECT_EQ(ran, items);
    // Without a command entry an item does nothing.
    toolServices().executeCommand = nullptr;
    command(items.front());
    EXPECT_EQ(ran, items);
}

TEST_F(TpSketchMainWindowTest, EachHotkeyAcceleratorReachesTheHandlerOnce) {
    build();
    // Injected keys go to the window with the focus, so without this the accelerators would not be
    // tried on this window.
    SetFocus(window());
    HACCEL table = nullptr;
    for (const auto& [w, t] : TpWin32Window::acceleratorList())
        if (w == window())
            table = t;
    ASSERT_NE(table, nullptr);
    std::vector<ACCEL> entries(64);
    // The call returns how many entries it copied, and the vector is cut to that, so no blank
    // entries are tested.
    entries.resize(static_cast<size_t>(CopyAcceleratorTableW(table, entries.data(), 64)));
    int seen = 0;
    for (const ACCEL& entry : entries) {
        // The table also holds accelerators for ordinary menu commands; only those meant for the
        // hotkey handler are pressed here.
        if (std::find(std::begin(ids::kHotkeyCommands), std::end(ids::kHotkeyCommands),
                      entry.cmd) == std::end(ids::kHotkeyCommands))
            continue;
        SCOPED_TRACE(entry.cmd);
        ++seen;
        hotkeys.counts.clear();
        // The modifiers go down before the key and come up after it, as on a real keyboard, so
        // they are held when the key press is translated.
        if (entry.fVirt & FCONTROL)
            platInjectKey(VK_CONTROL, true);
        if (entry.fVirt & FALT)
            platInjectKey(VK_MENU, true);
        platInjectKey(entry.key, true);
        platInjectKey(entry.key, false);
        if (entry.fVirt & FALT)
            platInjectKey(VK_MENU, false);
        if (entry.fVirt & FCONTROL)
            platInjectKey(VK_CONTROL, false);
        pump();
        // Equality of the whole map demands this one command, exactly once, and no other command
        // beside it.
        EXPECT_EQ(hotkeys.counts, (std::map<int32_t, int>{{entry.cmd, 1}}));
    }
    // Keeps the test from passing with an empty loop if the table or the command list changes.
    EXPECT_EQ(seen, 6);
    // Ctrl+0 is fit to view.
    const auto fit =
        std::find_if(entries.begin(), entries.end(), [](const ACCEL& a) { return a.cmd == 33129; });
    ASSERT_NE(fit, entries.end());
    EXPECT_EQ(fit->key, '0');
    // The mask drops the flags that are not modifiers, such as FVIRTKEY, and requires Ctrl alone.
    EXPECT_EQ(fit->fVirt & (FCONTROL | FALT | FSHIFT), FCONTROL);
}

TEST_F(TpSketchMainWindowTest, HandedOverPathOpensTheFileAndTheBlockIsFreedOnEveryPath) {
    build();
    const std::string picture = folder + "/handed.png";
    ASSERT_TRUE(controller->document()->saveCopyAs(fromUtf8(picture)));
    // Saving a copy should not leave a save question pending, so the flag is cleared before the
    // first hand-over.
    controller->document()->setModified(false);

    auto handOver = [&](const std::u16string& path) {
        // The block has a fixed size of 261 units, 522 bytes, filled with zeros so that a shorter
        // path is terminated. The path must not exceed 260 units.
        std::vector<char16_t> units(261, u'\0');
        std::copy(path.begin(), path.end(), units.begin());
        HGLOBAL block = blockOf(units.data(), units.size() * 2);
        SendMessageW(window(), WM_APP + 9, 0, reinterpret_cast<LPARAM>(block));
        pump();
        // The handle is returned only to be examined. GlobalSize gives 0 for a handle that is no
        // longer valid, which is how the callers see that the window freed the block.
        return block;
    };
    HGLOBAL opened = handOver(u"/nonexistent/x.png");
    EXPECT_EQ(GlobalSize(opened), 0u) << "freed though the file did not open";
    EXPECT_TRUE(controller->document()->path().isEmpty());

    // The save question cancelled: nothing opens, the block still goes.
    controller->document()->setModified(true);
    platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" cancel\n");
    const std::u16string path(fromUtf8(picture).asWChar());
    opened = handOver(path);
    EXPECT_EQ(GlobalSize(opened), 0u);
    EXPECT_TRUE(controller->document()->path().isEmpty());

    // With no changes to save there is no question to cancel, so the same path now opens.
    controller->document()->setModified(false);
    opened = handOver(path);
    EXPECT_EQ(GlobalSize(opened), 0u);
    EXPECT_EQ(std::string(controller->document()->path().string().asUTF8()), picture);
}

TEST_F(TpSketchMainWindowTest, SnapshotDibMakesAnUnnamedFlaggedDocumentAndABadOneNothing) {
    build();
    TpSketchDocument* before = controller->document();
    std::vector<uint8_t> dib = packedDib(6, 5);
    // Truncated pixels: refused, nothing changes.
    HGLOBAL bad = blockOf(dib.data(), dib.size() - 7);
    // The block is 7 bytes short of the 160 that 6 by 5 pixels need, so the header promises more
    // pixels than are there. The window must free it all the same.
    SendMessageW(window(), WM_APP + 8, CF_DIB, reinterpret_cast<LPARAM>(bad));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(controller->document(), before);
    EXPECT_FALSE(before->isSnapshot());

    HGLOBAL good = blockOf(dib.data(), dib.size());
    SendMessageW(window(), WM_APP + 8, CF_DIB, reinterpret_cast<LPARAM>(good));
    EXPECT_EQ(GlobalSize(good), 0u);
    TpSketchDocument* snapshot = controller->document();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(snapshot->isSnapshot());
    EXPECT_TRUE(snapshot->path().isEmpty());
    EXPECT_EQ(snapshot->canvasWidth(), 6);
    EXPECT_EQ(snapshot->canvasHeight(), 5);
    ilImageRef composite = snapshot->compositeImage();
    ASSERT_TRUE(composite);
    uint8_t pixel[4] = {};
    composite->readRegion(2, 2, 0, 1, 1, 1, pixel, 2, 2, 0, 1, 1, 1, nullptr);
    // Pixels are stored blue, green, red, alpha, so index 2 is red and index 3 is opacity.
    EXPECT_EQ(pixel[2], 255) << "red";
    EXPECT_EQ(pixel[3], 255);

    // The image menu's commands act on it: inverted, red becomes cyan.
    command(ids::kInvert);
    // The composite is fetched again after the command, so the check does not rest on the image
    // taken before the inversion.
    composite = snapshot->compositeImage();
    ASSERT_TRUE(composite);
    composite->readRegion(2, 2, 0, 1, 1, 1, pixel, 2, 2, 0, 1, 1, 1, nullptr);
    EXPECT_EQ(pixel[0], 255) << "blue";
    EXPECT_EQ(pixel[1], 255) << "green";
    EXPECT_EQ(pixel[2], 0) << "red";
}

TEST_F(TpSketchMainWindowTest, RecordingFromTheMenuSavesLoadsAndReplays) {
    setenv("KLV_ACTION", "1", 1);
    build();
    command(ids::kRecord);
    EXPECT_TRUE(ktActionManager::instance().isRecording());
    // A new canvas of the preferences' size while recording.
    TpSketchDocument::preferences().newCanvasSizeFromWindow = false;
    // An odd size, unlike the 16 by 8 of build(), so the replayed canvas can be recognised later.
    TpSketchDocument::preferences().newCanvasWidth = 12;
    TpSketchDocument::preferences().newCanvasHeight = 7;
    command(ids::kNew);
    command(ids::kStop);
    EXPECT_FALSE(ktActionManager::instance().isRecording());

    const std::string saved = folder + "/take.xml";
    // One rule per line: the save dialog and the open dialog both answer with the same file, so
    // what is saved is what gets loaded.
    platSetFileDialogRulesText("savefile * " + saved + "\nopenfile * " + saved + "\n");
    command(ids::kSaveRecording);
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Emptied first, so a recording found after the load can only have come from the file.
    ktActionManager::instance().clearRecording();
    command(ids::kLoadRecording);
    EXPECT_TRUE(ktActionManager::instance().hasRecording());

    // The played recording makes the recorded canvas, not today's default.
    TpSketchDocument::preferences().newCanvasWidth = 30;
    // Changed to 30 by 30 before playing, so a canvas of 12 by 7 can only come from the recorded
    // action.
    TpSketchDocument::preferences().newCanvasHeight = 30;
    // Two rounds must end with the same canvas as one, which shows that the recording can be
    // played again after itself.
    controller->playbackLoopCount() = 2;
    command(ids::kPlay);
    EXPECT_EQ(controller->document()->canvasWidth(), 12);
    EXPECT_EQ(controller->document()->canvasHeight(), 7);
    // TearDown does not touch the preferences or the recording, so they are set back here for the
    // tests that follow.
    controller->playbackLoopCount() = 1;
    TpSketchDocument::preferences().newCanvasSizeFromWindow = true;
    TpSketchDocument::preferences().newCanvasWidth = 1024;
    TpSketchDocument::preferences().newCanvasHeight = 1024;
    ktActionManager::instance().clearRecording();
    platSetFileDialogRulesText("");

    // A failed load names the file.
    const std::string missing = folder + "/missing.xml";
    platClearAutoAnswerLog();
    // The message names the file (the log shortens it; the rule sees it
    // whole).
    platSetAutoAnswerRulesText(
        "messagebox \"Recording Load Error*Sorry, couldn't load a recording from the file:*" +
        missing + "\" ok\n");
    EXPECT_FALSE(controller->loadRecording(fromUtf8(missing)));
    // The log names the rule that answered. Rule 1 matches only if the message contains the full
    // path, so this proves the file was named.
    EXPECT_TRUE(logMentions("(rule at rules:1)"));
}

TEST_F(TpSketchMainWindowTest, SaveAsAndOpenAskTheFileDialogsAndTheirCancelDoesNothing) {
    build();
    const std::string chosen = folder + "/chosen.png";
    // Cancelled (no rule chooses a path): nothing is written.
    platSetFileDialogRulesText("");
    command(ids::kSaveAs);
    EXPECT_FALSE(std::filesystem::exists(chosen));
    EXPECT_TRUE(controller->document()->path().isEmpty());

    platSetFileDialogRulesText("savefile * " + chosen + "\n");
    // The same command as above, now with a rule that chooses a path: the file is written and the
    // document takes its name.
    command(ids::kSaveAs);
    ASSERT_TRUE(std::filesystem::exists(chosen));
    EXPECT_EQ(controller->document()->path().string(), fromUtf8(chosen));

    // A new document has no path, so the path seen after opening cannot be left over from the
    // save.
    command(ids::kNew);
    EXPECT_TRUE(controller->document()->path().isEmpty());
    platSetFileDialogRulesText("openfile * " + chosen + "\n");
    command(ids::kOpen);
    EXPECT_EQ(controller->document()->path().string(), fromUtf8(chosen));
    platSetFileDialogRulesText("");
}

TEST_F(TpSketchMainWindowTest, ClosingWithChangesAsksAndCancelKeepsTheWindow) {
    build();
    controller->document()->setModified(true);
    platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" cancel\n");
    SendMessageW(window(), WM_CLOSE, 0, 0);
    // The cancelled question must stop the close, so the window has to survive this message.
    EXPECT_TRUE(IsWindow(window()));
    platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" no\n");
    // Kept in a variable because the controller may no longer give this window once it has closed.
    HWND frame = window();
    SendMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    MSG msg;
    bool quit = false;
    // The queue is drained by hand because pump() would swallow the quit message without reporting
    // it.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

TEST_F(TpSketchMainWindowTest, EmptyHooksBeepAndFilledOnesRun) {
    static int printed = 0, gestures = 0;
    printed = gestures = 0;
    sketchWindowHooks().print = [] { ++printed; };
    canvasHooks().suspendGestures = [] { ++gestures; };
    // Adds 10 where suspending adds 1, so the sum of 11 stands for one call of each; two suspends
    // and one resume would give 12.
    canvasHooks().resumeGestures = [] { gestures += 10; };
    build();
    command(ids::kPrint);
    EXPECT_EQ(printed, 1);
    command(ids::kAbout); // empty: a beep, nothing else
    // Disabling the window must suspend the gestures and enabling it must resume them.
    EnableWindow(window(), FALSE);
    EnableWindow(window(), TRUE);
    EXPECT_EQ(gestures, 11);
    // TearDown resets the sketch window hooks but not these, so they are cleared here.
    canvasHooks().suspendGestures = canvasHooks().resumeGestures = nullptr;
}

TEST_F(TpSketchMainWindowTest, TheDdeServerHandsFilesAndSnapshotsToTheWindow) {
    build();
    const std::string runtime = folder + "/runtime";
    std::filesystem::create_directories(runtime);
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards that
    // pointer serves only to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string picture = folder + "/served.png";
    ASSERT_TRUE(controller->document()->saveCopyAs(fromUtf8(picture)));
    controller->document()->setModified(false);
    {
        // Installed before the server is created and reset after it stops. The block around them
        // ends the server and its clients before the environment is restored.
        TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls::windowCore());
        TpDDEServer server(window());
        ASSERT_TRUE(server.start());
        ktDDEClient client;
        ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
        const std::u16string command =
            u"[open(\"" + std::u16string(fromUtf8(picture).asWChar()) + u"\")]";
        EXPECT_TRUE(client.execute(command.c_str()));
        // The server hands the file on to the window, and the pump lets any posted part of that
        // finish before the path is checked.
        pump();
        EXPECT_EQ(std::string(controller->document()->path().string().asUTF8()), picture);
        client.close();

        ktDDEClient snapshots;
        // A second conversation on another topic: System takes the open command, Snapshot takes
        // pictures.
        ASSERT_TRUE(snapshots.connect(u"Verniq Quillmere", u"Snapshot"));
        // Takes its own copy of the bytes because the transaction wants a writable pointer. The
        // call waits up to 2000 milliseconds for the server, and the item name is freed only after
        // that.
        auto poke = [&](std::vector<uint8_t> bytes) {
            HSZ item = DdeCreateStringHandleW(snapshots.ddeInstance(), u"image", CP_WINUNICODE);
            DWORD result = 0;
            DdeClientTransaction(bytes.data(), DWORD(bytes.size()), snapshots.conversation(), item,
                                 CF_DIB, XTYP_POKE, 2000, &result);
            DdeFreeStringHandle(snapshots.ddeInstance(), item);
            pump();
        };
        // A malformed picture changes nothing.
        TpSketchDocument* opened = controller->document();
        std::vector<uint8_t> dib = packedDib(4, 3);
        // A 4 by 3 picture takes 40 plus 48 bytes, 88 in all; 5 are cut off, so the pixels are
        // incomplete.
        poke(std::vector<uint8_t>(dib.begin(), dib.end() - 5));
        EXPECT_EQ(controller->document(), opened);
        poke(dib);
        // The opened file is replaced by a snapshot (the new document may
        // take the old one's address, so the kind tells them apart).
        ASSERT_TRUE(controller->document()->isSnapshot());
        EXPECT_TRUE(controller->document()->path().isEmpty());
        EXPECT_EQ(controller->document()->canvasWidth(), 4);
        snapshots.close();
        (void)server.stop();
        TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls());
    }
    // A variable that was not set before is removed again, not left as an empty string.
    if (previous)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(TpSketchMainWindowTest, GestureMessagesReachTheCanvasView) {
    build();
    TpSketchViewController* view = TpSketchViewController::current();
    ASSERT_NE(view, nullptr);
    // The third value is the zoom, the same position as in the block that the begin message fills
    // in the next test.
    const float values[6] = {0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f};
    // Begins the gesture without a block, so the window has nowhere to write the view transform
    // and must cope with that.
    SendMessageW(window(), WM_APP + 11, 0, 0);
    SendMessageW(window(), WM_APP + 12, 0, reinterpret_cast<LPARAM>(values));
    SendMessageW(window(), WM_APP + 13, 0, 0);
    EXPECT_FLOAT_EQ(view->zoom(), 3.0f);
    SendMessageW(window(), WM_APP + 14, 0, 0);
    // The fitted zoom depends on the window size, so the test only requires that it falls below 3.
    EXPECT_LT(view->zoom(), 3.0f) << "fitted into the view again";
}

TEST_F(TpSketchMainWindowTest, GestureBeginHandsBackTheViewTransform) {
    build();
    TpSketchViewController* view = TpSketchViewController::current();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->viewWidth(), 0);
    view->setView(2.5f, 12.0f, -7.0f, 0.0f, 0.0f, 0.0f);
    float zoom = 0.0f, rotation = 0.0f, cx = 0.0f, cy = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
    // Read before the gesture begins, so these are the values the message is expected to hand
    // back.
    view->getViewTransform(zoom, rotation, cx, cy, offsetX, offsetY);
    // Filled with -1 so that an entry the window did not write stands out, above all the last one,
    // which must be 0 or 1.
    float block[7] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    SendMessageW(window(), WM_APP + 11, 0, reinterpret_cast<LPARAM>(block));
    EXPECT_EQ(block[0], offsetX);
    EXPECT_EQ(block[1], offsetY);
    EXPECT_EQ(block[2], 2.5f);
    EXPECT_EQ(block[3], rotation);
    // The gesture's centre is expected in the middle of the view, so an 800 wide view would give
    // 400.
    EXPECT_EQ(block[4], float(view->viewWidth()) / 2.0f);
    EXPECT_EQ(block[5], float(view->viewHeight()) / 2.0f);
    EXPECT_TRUE(block[6] == 0.0f || block[6] == 1.0f);
    // Ends the gesture begun above, so none is left open when the window is destroyed.
    SendMessageW(window(), WM_APP + 13, 0, 0);
}
