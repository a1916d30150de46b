/*
 * Runs the manual update check from start to end with a fake check thread and virtual time. A
 * dialog test installs an idle hook and then calls runManualCheck(); the hook fires inside that
 * call, sets the fake thread's state and pumps the dialog's messages until it ends. Timing and
 * outcome are read afterwards from the Progress struct, the recording updater and the auto-answer
 * log. The thread factory is a plain function that leaves its object in a global, so SetUp must
 * clear the globals.
 */
#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/Win32/TpWinAutoUpdate.h"
#include "Application/Shell/tests/FakeCheckThread.h"
#include "Application/Shell/tests/ShellDialogTestSupport.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <string>
#include <vector>

using namespace ShellTestSupport;
using ktString::IString;
using ShellServicesTest::FakeThread;

namespace {

std::vector<std::string> gLog;
FakeThread* gThread = nullptr;

TpAutoUpdate::CheckThread* makeFake(TpAutoUpdate*) {
    gThread = new FakeThread(&gLog);
    return gThread;
}

class RecordingUpdate : public TpWinAutoUpdate {
public:
    void openDownloadPage() override { ++pagesOpened; }
    int pagesOpened = 0;
};

// What the progress dialog did: when it closed (virtual milliseconds after
// it opened) and where its bar stood.
struct Progress {
    bool shown = false;
    DWORD closedAfter = 0;
    LRESULT bar = -1;
};

// Runs the progress dialog's loop from its idle hook until it ends itself;
// `each` runs before every message with the milliseconds passed.
void driveProgress(HWND dialog, Progress& progress, const std::function<void(DWORD)>& each) {
    // Takes over message handling inside the hook, so `each` can change the fake thread between
    // two messages. Time counts from this call, not from runManualCheck().
    progress.shown = true;
    const DWORD start = GetTickCount();
    MSG msg;
    // The limit keeps a dialog that never ends itself from looping forever.
    for (int guard = 0; guard < 5000 && !platDialogEnded(dialog); ++guard) {
        // An empty std::function throws when called, and the first test passes nullptr.
        if (each)
            each(GetTickCount() - start);
        // 0 means WM_QUIT and -1 an error; neither leaves a message to handle.
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        // A message that IsDialogMessageW has handled must not be dispatched again, or the dialog
        // would get it twice.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    progress.closedAfter = GetTickCount() - start;
    // The ended dialog still has its window while the hook runs, so its bar can be read here.
    progress.bar = SendDlgItemMessageW(dialog, 6210, PBM_GETPOS, 0, 0);
}

class WinAutoUpdate : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        // Stored preferences outlast a test; left alone, a mark set by one could satisfy the next.
        for (const char16_t* name :
             {u"AutoUpdateNotified", u"AutoUpdateLastCheckDay", u"AutoUpdateNewerVersion",
              u"AutoUpdateNewerVersionDisplay", u"AutoUpdateDownloadPageURL"})
            resetUserPreference(name);
        gLog.clear();
        gThread = nullptr;
        TpAutoUpdate::setCheckThreadFactory(&makeFake);
    }
    void TearDown() override {
        TpAutoUpdate::setCheckThreadFactory(nullptr);
        ShellDialogTest::TearDown();
    }
    static void listNewer(FakeThread& thread) {
        auto& entry = thread.entries[IString(u"quillmerenuvexedition")];
        entry.product = u"QuillmereNuvexEdition";
        entry.windows.value = u"2.0.2.496";
        entry.windows.display = u"2.0.3";
        entry.windows.downloadPageURL = u"https://example.org/get";
    }
};

} // namespace

TEST_F(WinAutoUpdate, AQuickAnswerStillShowsTheDialogFiveSecondsThenThePrompt) {
    RecordingUpdate update;
    Progress progress;
    std::u16string promptTitle, promptText;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        if (id == 6200) {
            EXPECT_EQ(windowText(dialog), u"Verniq Quillmere Nuvex Edition");
            ASSERT_NE(gThread, nullptr);
            // The document arrives at once.
            gThread->finished = true;
            gThread->stateValue = FakeThread::Fetched;
            listNewer(*gThread);
            driveProgress(dialog, progress, nullptr);
        } else if (id == 6300) {
            promptTitle = windowText(dialog);
            promptText = windowText(GetDlgItem(dialog, 6313));
            SendMessageW(dialog, WM_COMMAND, IDOK, 0); // "Download"
        }
    });
    update.runManualCheck();
    ASSERT_TRUE(progress.shown);
    // The thread was done at 0 ms, so the five seconds are the dialog's own minimum; the extra 200
    // ms leave room for a timer step.
    EXPECT_GE(progress.closedAfter, 5000u);
    EXPECT_LT(progress.closedAfter, 5200u);
    EXPECT_EQ(progress.bar, 14); // trunc(sqrt(5 / 40) x 40)
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "wait"), gLog.end());
    EXPECT_EQ(promptTitle, u"Verniq Quillmere Nuvex Edition");
    EXPECT_EQ(promptText, u"A newer version of Quillmere Nuvex Edition 2.0.3 is available. Do you "
                          u"want to download it now?");
    EXPECT_EQ(update.pagesOpened, 1);
    EXPECT_TRUE(update.record().notified);
    EXPECT_EQ(update.record().downloadPageURL, IString(u"https://example.org/get"));
}

TEST_F(WinAutoUpdate, NoAnswerFailsAfterFortySeconds) {
    RecordingUpdate update;
    Progress progress;
    LRESULT barAtTen = -1;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        if (id != 6200)
            return;
        driveProgress(dialog, progress, [&](DWORD ms) {
            // Comparing with -1 takes one sample, at the first message from ten seconds on. By the
            // square-root rule the bar is then at 20 (sqrt(10 / 40) x 40) and reaches 21 only at
            // 11.025 seconds, so a slightly late sample still reads 20.
            if (ms >= 10000 && barAtTen < 0)
                barAtTen = SendDlgItemMessageW(dialog, 6210, PBM_GETPOS, 0, 0);
        });
    });
    update.runManualCheck();
    EXPECT_GE(progress.closedAfter, 40000u);
    EXPECT_LT(progress.closedAfter, 40200u);
    EXPECT_EQ(progress.bar, 40);
    EXPECT_EQ(barAtTen, 20);
    ASSERT_NE(gThread, nullptr);
    EXPECT_TRUE(gThread->isTimedOut());
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("Failed to check updates!"));
}

// A check that runs out of its own time closes the dialog at once and is
// reported, without waiting for the dialog's longest time.
TEST_F(WinAutoUpdate, ACheckThatGivesUpIsReportedAtOnce) {
    RecordingUpdate update;
    Progress progress;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        if (id != 6200)
            return;
        driveProgress(dialog, progress, [&](DWORD ms) {
            if (ms >= 3000 && !gThread->finished) {
                gThread->stateValue = FakeThread::TimedOut;
                gThread->finished = true;
            }
        });
    });
    update.runManualCheck();
    ASSERT_TRUE(progress.shown);
    // Three seconds is less than the five-second minimum of a successful check: a failure does not
    // wait for it.
    EXPECT_GE(progress.closedAfter, 3000u);
    EXPECT_LT(progress.closedAfter, 3200u);
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("Failed to check updates!"));
}

TEST_F(WinAutoUpdate, CancelClosesOnceTheThreadIsDoneWithoutAMessage) {
    RecordingUpdate update;
    Progress progress;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        if (id != 6200)
            return;
        // SendMessageW returns after the dialog has handled the cancel, so the stop request can be
        // tested at once. The dialog stays open until the thread is finished.
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(gThread->isStopRequested());
        // The retrying thread takes two seconds to notice.
        driveProgress(dialog, progress, [&](DWORD ms) {
            if (ms >= 2000)
                gThread->finished = true;
        });
    });
    update.runManualCheck();
    EXPECT_GE(progress.closedAfter, 2000u);
    EXPECT_LT(progress.closedAfter, 2200u);
    for (const std::string& line : platAutoAnswerLog())
        EXPECT_EQ(line.find("messagebox"), std::string::npos) << line;
    EXPECT_EQ(update.pagesOpened, 0);
}

TEST_F(WinAutoUpdate, NotNowOpensNothingButTheUserWasTold) {
    RecordingUpdate update;
    update.promptForDownload(IString(u"2.0.3")); // answered "Not Now" (as Esc)
    EXPECT_EQ(update.pagesOpened, 0);
    EXPECT_TRUE(update.record().notified);
    EXPECT_TRUE(ShellTestSupport::autoAnswerLogMentions("6300"));

    // Without the main window controller no dialog runs and no check starts.
    shellHooks().hasWindowController = nullptr;
    // Drops the entry of prompt 6300 above, which would break the test for an empty log.
    platClearAutoAnswerLog();
    update.runManualCheck();
    EXPECT_EQ(gThread, nullptr);
    EXPECT_TRUE(platAutoAnswerLog().empty());
}
