/*
 * Fills a paint cache's counters by hand and reads back the text that the info window shows for
 * them. The fixture installs its own cache as the current one before it makes the window, and
 * refresh() or the update button then carries the numbers into the dialog's controls, where text()
 * picks them up. Further tests cover hiding on close and the refusal to make a window without a
 * main one.
 */
#include "Application/Dialogs/TpPaintCoreInfoController.h"
#include "Application/Dialogs/Win32/TpWin32PaintCoreInfoDialog.h"
#include "Application/Dialogs/Win32/TpWinPaintCoreInfoController.h"

#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Dialog = TpWin32PaintCoreInfoDialog;

class PaintCoreInfoTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
        previous_ = SmartImageCache::install(&cache_);
        ASSERT_TRUE(info_.dialog().createModeless(Dialog::kTemplateId, nullptr));
    }
    void TearDown() override {
        // The window goes first, then the earlier cache is put back, because cache_ dies with the
        // fixture and must not stay installed.
        info_.destroyWindow();
        SmartImageCache::install(previous_);
    }

    std::u16string text(int32_t id) const {
        char16_t buffer[64] = {};
        GetDlgItemTextW(const_cast<TpWinPaintCoreInfoController&>(info_).dialog().getHwnd(), id,
                        buffer, 64);
        return buffer;
    }

    SmartImageCache cache_;
    SmartImageCache* previous_ = nullptr;
    TpWinPaintCoreInfoController info_;
};

} // namespace

// The numbers shown for the cache's counters as the window writes them;
// "###" until the first refresh.
TEST_F(PaintCoreInfoTest, CountersAreShownInTheirFormats) {
    EXPECT_EQ(text(Dialog::kHitRatio), u"###");
    EXPECT_EQ(text(Dialog::kUpdateCount), u"###");
    // 30 hits of 40 lookups give 75.0%, and no lookups at all count as 100.0% instead of dividing
    // by zero. Sizes drop the fraction of a kilobyte: 1536 / 1024 is 1.5 and shows as 1K.
    const struct {
        int64_t hits, misses;
        uint64_t maxBytes;
        const char16_t *ratio, *shownHits, *shownMisses, *shownMax;
    } cases[] = {
        {30, 10, 1048576, u"75.0%", u"30", u"10", u"1024K"},
        {0, 0, 33554432, u"100.0%", u"0", u"0", u"32768K"},
        {1, 2, 1536, u"33.3%", u"1", u"2", u"1K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hits) + "/" + std::to_string(c.misses));
        cache_.hits = c.hits;
        cache_.misses = c.misses;
        cache_.maxBytes = c.maxBytes;
        info_.refresh();
        EXPECT_EQ(text(Dialog::kHitRatio), c.ratio);
        EXPECT_EQ(text(Dialog::kHits), c.shownHits);
        EXPECT_EQ(text(Dialog::kMisses), c.shownMisses);
        EXPECT_EQ(text(Dialog::kMaxCacheSize), c.shownMax);
        EXPECT_EQ(text(Dialog::kSmartImageCount), u"0");
        // Kilobytes, whatever the paint core holds now.
        EXPECT_EQ(text(Dialog::kCacheSize).back(), u'K');
    }
    // Never filled by a refresh.
    EXPECT_EQ(text(Dialog::kPagedOut), u"###");
}

// Each "Force Update" counts itself, the first showing 1.
TEST_F(PaintCoreInfoTest, ForceUpdateCountsEachRefresh) {
    HWND window = info_.dialog().getHwnd();
    for (const char16_t* expected : {u"1", u"2", u"3"}) {
        // The command goes through the window as a button click would. Since the first one shows
        // 1, making the window has not counted as an update.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(Dialog::kForceUpdate, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, Dialog::kForceUpdate)));
        EXPECT_EQ(text(Dialog::kUpdateCount), expected);
    }
    EXPECT_EQ(info_.updateCount, 3);
}

// The window is made hidden; the close box hides it again after show.
TEST_F(PaintCoreInfoTest, ShowAndCloseBoxHide) {
    HWND window = info_.dialog().getHwnd();
    EXPECT_FALSE(IsWindowVisible(window));
    info_.show();
    EXPECT_TRUE(IsWindowVisible(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    // The handle is still valid after the close, so the same window can be shown again.
    EXPECT_TRUE(IsWindow(window));
}

// Without a main window there is no window to make.
TEST(TpPaintCoreInfoController, NoMainWindowNoWindow) {
    TpWinPaintCoreInfoController info;
    EXPECT_FALSE(info.create(nullptr));
}
