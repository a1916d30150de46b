/*
 * Checks the splash pages at three depths: the choice of the picture's path, the turn of the
 * pages, and the real dialog with its timer. The first two need no window, since a folder
 * predicate and a recording controller stand in for the disk and the dialog. The last runs the
 * Win32 dialog on a virtual clock, so four seconds can be measured exactly without waiting for
 * them.
 */
#include "Application/Dialogs/TpSplashController.h"
#include "Application/Dialogs/Win32/TpWin32SplashDialog.h"
#include "Application/Dialogs/Win32/TpWinSplashController.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// Shared between the test and the predicate, because a plain function passed by address can't
// carry the folder list itself. Each case replaces the whole set, so no folder leaks into the next
// case.
std::set<std::string> gSplashFolders;

bool splashFolderListed(const IString& folder) {
    return gSplashFolders.count(folder.asUTF8()) != 0;
}

// The pages shown and the closes asked, without a window.
class PageLog : public TpSplashController {
public:
    explicit PageLog(std::vector<int32_t> pages) : TpSplashController(std::move(pages)) {}
    std::vector<int32_t> shown;
    int closes = 0;
    // Reports success each time, so the page order under test never depends on a picture being
    // found.
    bool showPage(int32_t kind, const IString&) override {
        shown.push_back(kind);
        return true;
    }
    bool run(TpSketchWindowController*) override { return true; }
    void close() override { ++closes; }
};

// The dialog's close noted on the layer's clock.
class TimedSplash : public TpWinSplashController {
public:
    explicit TimedSplash(std::vector<int32_t> pages) : TpWinSplashController(std::move(pages)) {}
    uint64_t closedAt = 0;
    // The time is taken before the base class closes the dialog, so the work of closing can't add
    // to the measured span.
    void close() override {
        closedAt = platClockNow();
        TpWinSplashController::close();
    }
};

} // namespace

TEST(TpSplashController, TheHelpPictureIsLookedForInTheLanguageFolderFirst) {
    struct Case {
        std::vector<std::string> folders;
        uint16_t language;
        const char* expected;
    };
    // The folder suffix is the language as four upper-case hexadecimal digits, so 0x040C asks for
    // Help040C. When that folder isn't listed the path falls back to Help/Help: language 0x0411
    // with only Help0409 present gets the plain folder, not the one of another language.
    const Case cases[] = {
        {{"/opt/q/Help/Help0409"}, 0x0409, "/opt/q/Help/Help0409/Nuvex_brisk_splash.png"},
        {{}, 0x0409, "/opt/q/Help/Help/Nuvex_brisk_splash.png"},
        {{"/opt/q/Help/Help0409"}, 0x0411, "/opt/q/Help/Help/Nuvex_brisk_splash.png"},
        {{"/opt/q/Help/Help040C"}, 0x040C, "/opt/q/Help/Help040C/Nuvex_brisk_splash.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        gSplashFolders = std::set<std::string>(c.folders.begin(), c.folders.end());
        EXPECT_EQ(
            TpSplashController::helpPicturePath(IString(u"/opt/q"), c.language, &splashFolderListed)
                .asUTF8(),
            std::string(c.expected));
    }
    EXPECT_EQ(TpSplashController::pictureNameOf(4), IString(u"Nuvex_brisk_splash.png"));
    EXPECT_TRUE(TpSplashController::pictureNameOf(3).isEmpty());
}

TEST(TpSplashController, PagesShowInTurnAndTheLastOneCloses) {
    // With pages {4, 2}, showCurrentPage shows 4, the first nextPage shows 2, and the second finds
    // no page left and calls close once.
    PageLog log({4, 2});
    log.showCurrentPage();
    log.nextPage();
    EXPECT_EQ(log.shown, (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(log.closes, 0);
    log.nextPage();
    EXPECT_EQ(log.closes, 1);
}

// Headless: the start-up page shows the generated picture at its size with
// no OK button, refuses kinds outside 0..4, and closes by itself 4000 ms
// after it opened.
TEST(TpWin32SplashDialog, TheStartupPageFitsItsPictureAndClosesAfterFourSeconds) {
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "driven headless";
    platSetProgramFileName(KT_PROGRAM_FILE);
    // GDI+ has to be running before the splash loads its picture, and it is shut down only after
    // run() has returned.
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    // Switched on before the dialog exists, so that its opening time and its timer are read from
    // the same clock.
    platUseVirtualClock(true);
    TimedSplash splash({TpSplashController::kStartupPage});
    uint32_t seenTemplate = 0;
    bool okHidden = false, refused = false, keptPicture = false;
    RECT client{};
    uint64_t openedAt = 0;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        seenTemplate = id;
        openedAt = platClockNow();
        GetClientRect(dialog, &client);
        okHidden = !IsWindowVisible(GetDlgItem(dialog, TpWin32SplashDialog::kOk));
        Gdiplus::Image* shown = splash.dialog().currentPicture();
        // 5 is the first kind past the accepted range. The picture name is a valid one, so the
        // refusal can only come from the kind.
        refused = !splash.dialog().setPage(5, IString(u"Nuvex_brisk_splash.png"));
        // Compares the pointer taken before the refused call, so reloading an equal picture would
        // also count as a change.
        keptPicture = shown && splash.dialog().currentPicture() == shown;
        // The page timer alone ends the dialog.
        MSG msg;
        // Messages are pumped inside the hook until close() has noted a time; a quit message also
        // ends the loop, as GetMessageW then returns 0.
        while (splash.closedAt == 0 && GetMessageW(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    });
    EXPECT_TRUE(splash.run(nullptr));
    // The hook refers to locals of this test, and there is no fixture here to remove it.
    platSetDialogIdleHook(nullptr);
    platUseVirtualClock(false);
    EXPECT_EQ(seenTemplate, 5100u);
    EXPECT_EQ(client.right, 700);
    EXPECT_EQ(client.bottom, 560);
    EXPECT_TRUE(okHidden);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(keptPicture) << "no picture, or a refused page replaced it";
    EXPECT_EQ(splash.closedAt - openedAt, 4000u);
    gdiplusShutdown();
    platSetProgramFileName(nullptr);
}
