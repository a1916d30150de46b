#include "Application/Dialogs/TpProgressSource.h"
#include "Application/Dialogs/Win32/TpWinProgressController.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A job whose answers the test sets; a cancel request ends its cancelling
// as a real job's progress record does.
class FakeJob : public TpProgressSource {
public:
    float progressValue() const override { return value; }
    bool isDone() const override { return done; }
    bool isCancellable() const override { return cancellable; }
    ktString::IString title() const override { return ktString::IString(u"Saving..."); }
    void cancel() override {
        ++cancels;
        cancellable = false;
    }

    float value = 0.0f;
    bool done = false;
    bool cancellable = true;
    int cancels = 0;
};

class ProgressDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless on the virtual clock";
        platSetProgramFileName(KT_PROGRAM_FILE);
        platUseVirtualClock(true);
    }
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        platUseVirtualClock(false);
    }
};

// One timer period passes and the dialog handles what it brought.
void tick(HWND dialog) {
    platAdvanceVirtualClock(100);
    MSG msg;
    for (int guard = 0; guard < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
}

bool cancelEnabled(HWND dialog) {
    return IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
}

} // namespace

// The bar follows the job; Cancel asks the job to stop without closing the
// dialog, is greyed at the next tick, and the dialog closes at the first
// tick after the job has ended.
TEST_F(ProgressDialogTest, BarCancelAndCloseFollowTheJob) {
    FakeJob job;
    job.value = 0.4567f;
    TpWinProgressController* c = createProgressController();
    ASSERT_NE(c, nullptr);
    c->task = &job;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        EXPECT_EQ(id, 5900u);
        WCHAR caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"Saving...");
        EXPECT_TRUE(cancelEnabled(dialog));
        HWND bar = GetDlgItem(dialog, 5910);
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 1000);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_EQ(job.cancels, 1);
        EXPECT_FALSE(platDialogEnded(dialog));
        EXPECT_TRUE(cancelEnabled(dialog));
        tick(dialog);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 456);
        EXPECT_FALSE(cancelEnabled(dialog));
        EXPECT_FALSE(platDialogEnded(dialog));
        job.value = 1.0f;
        job.done = true;
        tick(dialog);
        EXPECT_TRUE(platDialogEnded(dialog));
    });
    EXPECT_TRUE(c->runModalUnder(nullptr));
    delete c;
}

// Jobs that end on their own: the dialog closes at the first tick, not
// before; a job that may never be
// cancelled shows Cancel greyed from the start. Without a job the dialog
// does not stay open either.
TEST_F(ProgressDialogTest, AnEndedOrMissingJobClosesAtTheFirstTick) {
    struct Case {
        const char* name;
        bool hasJob;
        bool cancellable;
    };
    const Case cases[] = {
        {"cancellable", true, true}, {"never cancellable", true, false}, {"no job", false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeJob job;
        job.done = true;
        job.cancellable = k.cancellable;
        TpWinProgressController c;
        c.task = k.hasJob ? &job : nullptr;
        bool enabledAtStart = !k.cancellable;
        bool endedBeforeTick = true;
        bool endedAfterTick = false;
        platSetDialogIdleHook([&](HWND dialog, uint32_t) {
            enabledAtStart = cancelEnabled(dialog);
            endedBeforeTick = platDialogEnded(dialog);
            tick(dialog);
            endedAfterTick = platDialogEnded(dialog);
        });
        EXPECT_TRUE(c.runModalUnder(nullptr));
        EXPECT_EQ(enabledAtStart, k.cancellable);
        EXPECT_FALSE(endedBeforeTick);
        EXPECT_TRUE(endedAfterTick);
    }
}

// A window controller without a main window cannot own the dialog.
TEST_F(ProgressDialogTest, NoMainWindowNoDialog) {
    TpWinProgressController c;
    FakeJob job;
    c.task = &job;
    EXPECT_FALSE(c.runModal(nullptr));
}
