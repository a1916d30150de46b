/*
 * Tests the table of functions through which the paint manager calls its host, covering timers,
 * display queries, message reports, views, the layer pane and temporary files. The fixture runs on
 * a virtual clock, installs the table in SetUp and lets the tests call the entries of the table
 * that the manager itself holds. Timers are started through the fixture, which notes their numbers
 * so that TearDown can stop them. For views, a test puts makeFakeView into the hooks, and the
 * stack that the manager then creates is shown by a FakeView that records what it is asked. The
 * hooks outlive a test, so TearDown sets them back to their defaults.
 */
#include "Application/Shell/TpPaintHostCallbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Application/Shell/TpPaintCoreView.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

namespace {

// A view over a memory image of its own that counts what the host asks.
class FakeView : public TpPaintCoreView {
public:
    // One uint32_t holds the four UChar channels of a pixel, so 16 * 8 elements are exactly the
    // memory the image needs. The image works on this memory directly, so pixels_ must not be
    // resized while the image exists.
    FakeView(int32_t handle) : handle_(handle), pixels_(16 * 8, 0u) {
        image_ = new ilDKMemoryImg(pixels_.data(), ilSize(16, 8, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
        // The view holds a reference of its own, which lets displayImage() hand out a plain
        // pointer that stays valid as long as the view does.
        image_->ref();
        ++live;
    }
    ~FakeView() override {
        // The destructor body runs before the members are destroyed, so the view gives up its
        // reference while pixels_ still exists.
        image_->unref();
        --live;
    }
    void retain() override { ++count_; }
    // The count starts at 0, so one retain() and one release() bring it back to 0 and delete the
    // view. A release() without a retain() gives -1 and deletes it too. The view must therefore
    // come from new, and the caller must not touch it after the last release.
    void release() override {
        if (--count_ <= 0)
            delete this;
    }
    void redrawNow() override { ++redraws; }
    // Keeps the flags in order, which is how a test tells the plain update (false) from the one
    // that passes true.
    void updateDisplay(bool flag) override { updates.push_back(flag); }
    void requestRedraw(int32_t delayMs) override { requests.push_back(delayMs); }
    void cancelRedraw() override { ++cancels; }
    ViewerParms* viewerParms() override { return parms; }
    void setViewerParms(ViewerParms* p) override { parms = p; }
    ilImage* displayImage() override { return image_; }
    int32_t stackHandle() const override { return handle_; }

    int32_t redraws = 0;
    int32_t cancels = 0;
    std::vector<bool> updates;
    std::vector<int32_t> requests;
    ViewerParms* parms = nullptr;
    // Static, so that it can still be read after a view has deleted itself.
    static int32_t live;

private:
    int32_t handle_;
    int32_t count_ = 0; // the stack takes the first reference
    std::vector<uint32_t> pixels_;
    ilDKMemoryImg* image_ = nullptr;
};

int32_t FakeView::live = 0;
// Does not own the view and is not cleared when the view goes. Use it only while a stack holds the
// view.
FakeView* lastView = nullptr;

// Has the signature of the createLayerStackView hook. The new view has no reference yet; the stack
// that receives it takes the first.
TpPaintCoreView* makeFakeView(int32_t handle, ViewerParms*) {
    lastView = new FakeView(handle);
    return lastView;
}

class TpPaintHostCallbacks : public PlatformTestSupport::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        installPaintHostCallbacks();
        // Points at the manager's own table and not at a copy, so the tests call the same entries
        // as the manager.
        table = &thePaintManager().host();
    }
    // Stops the timers while the virtual clock of the base class is still in place. The list may
    // name a timer that the test has already stopped, or one number twice after a slot was reused;
    // stopping a free slot does nothing.
    void TearDown() override {
        for (int32_t n : started)
            table->stopTimer(n);
        paintHostHooks() = TpPaintHostHooks();
        VirtualClockTest::TearDown();
    }
    // Starts a timer and notes its number for TearDown. A failed start gives -1, which is returned
    // but not noted.
    int32_t start(int32_t delay, PaintHostTimerCallback callback, void* context = nullptr) {
        const int32_t n = table->startTimer(delay, callback, context);
        if (n > 0)
            started.push_back(n);
        return n;
    }

    const PaintHostCallbacks* table = nullptr;
    std::vector<int32_t> started;
};

// For tests that count slots and never let a timer fire.
void noTick(void*) {}

} // namespace

TEST_F(TpPaintHostCallbacks, TheLiveTableIsTheApplicationsWhole) {
    // SetUp has already installed the table once, so the counter is compared with its value here
    // and not with a fixed number.
    const int32_t before = paintHostSpare17Calls();
    installPaintHostCallbacks();
    EXPECT_EQ(paintHostSpare17Calls(), before + 1);
    const PaintHostCallbacks& live = thePaintManager().host();
    const PaintHostCallbacks& app = applicationPaintHostCallbacks();
    for (int i = 0; i < kPaintHostCallbackCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paintHostEntry(live, i), paintHostEntry(app, i));
        // Entries 46 and 57 are the two that stay null. Any other index without a function fails
        // here, and the trace names the index.
        if (i == 46 || i == 57)
            EXPECT_EQ(paintHostEntry(live, i), nullptr);
        else
            EXPECT_NE(paintHostEntry(live, i), nullptr);
    }
}

TEST_F(TpPaintHostCallbacks, TimersFillTheSlotsAndReuseTheOneFreedLast) {
    // Timer numbers start at 1, so the extra element lets a number serve as the index and leaves
    // element 0 unused.
    std::vector<bool> seen(kPaintHostTimerSlots + 1, false);
    for (int32_t i = 1; i <= kPaintHostTimerSlots; ++i) {
        const int32_t n = start(100, &noTick);
        // The range is asserted before the number becomes an index: a failed ASSERT leaves the
        // test before seen could be read out of bounds. The order of the numbers is not checked,
        // only that none comes twice.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, kPaintHostTimerSlots);
        ASSERT_FALSE(seen[size_t(n)]) << n;
        seen[size_t(n)] = true;
    }
    EXPECT_EQ(start(100, &noTick), -1);
    // All slots are taken at this point, so 5 is the only free one and the next start has to
    // return it.
    table->stopTimer(5);
    EXPECT_EQ(start(100, &noTick), 5);

    // Nothing happens for 0, negative numbers, numbers past the slots or a
    // free slot.
    const size_t running = platTimerCount();
    for (int32_t n : {0, -3, 300})
        table->stopTimer(n);
    EXPECT_EQ(platTimerCount(), running);
    // The first stop ends the platform timer and the second finds the slot free, so the count
    // drops by one and not by two.
    table->stopTimer(9);
    table->stopTimer(9);
    EXPECT_EQ(platTimerCount(), running - 1);
}

TEST_F(TpPaintHostCallbacks, ATimerThePlatformRefusesTakesNoSlot) {
    ASSERT_GT(start(50, &noTick), 0);
    // With the limit at the number of timers now running, the platform refuses the next one
    // although slots are free.
    platSetTimerLimit(platTimerCount());
    EXPECT_EQ(start(50, &noTick), -1);
    // Far above the number of slots, so that from here on only a lack of slots can make a start
    // fail.
    platSetTimerLimit(10000);
    // The refused start kept no slot: the other 255 can still be had.
    for (int32_t i = 1; i < kPaintHostTimerSlots; ++i)
        ASSERT_GT(start(50, &noTick), 0) << i;
    // The first timer and the 255 from the loop fill all 256 slots. Had the refused start kept
    // one, the loop would already have failed at its last step.
    EXPECT_EQ(start(50, &noTick), -1);
}

namespace {

// Context for countTick. It carries the table and the timer's own number because the callback
// receives nothing but this pointer.
struct Ticks {
    int32_t count = 0;
    int32_t number = 0;
    const PaintHostCallbacks* table = nullptr;
};

void countTick(void* context) {
    auto* ticks = static_cast<Ticks*>(context);
    // The third call stops the timer from inside its own callback, so stopTimer has to cope with a
    // timer that is just firing.
    if (++ticks->count == 3)
        ticks->table->stopTimer(ticks->number);
}

} // namespace

TEST_F(TpPaintHostCallbacks, CallbacksFireFromTheMessageLoop) {
    Ticks ticks;
    ticks.table = table;
    ticks.number = start(40, &countTick, &ticks);
    ASSERT_GT(ticks.number, 0);
    const uint64_t begin = platClockNow();
    // The timer repeats without being started again, and its callback runs only while messages are
    // fetched and dispatched here.
    while (ticks.count < 3) {
        MSG msg;
        ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
        DispatchMessageW(&msg);
    }
    // Three ticks of 40 ms make 120 ms. The exact figure can be expected because the clock is
    // virtual.
    EXPECT_EQ(platClockNow() - begin, 120u);
    EXPECT_EQ(platTimerCount(), 0u) << "the callback stopped its timer";
}

TEST_F(TpPaintHostCallbacks, DisplayEntriesAnswerForTheImage) {
    int32_t w = 0, h = 0;
    // Without an image the entry still fills in a size, 2024 by 2024.
    table->getDisplayImageSize(nullptr, &w, &h);
    EXPECT_EQ(w, 2024);
    EXPECT_EQ(h, 2024);
    std::vector<uint32_t> pixels(6 * 4);
    ilImageRef image(new ilDKMemoryImg(pixels.data(), ilSize(6, 4, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    table->getDisplayImageSize(image.get(), &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(table->getDisplayPixels(image.get()), pixels.data());
    EXPECT_EQ(table->defaultBackgroundColor(), 0xFFFFFFFFu);
    EXPECT_FALSE(table->displayHasHostBackground(image.get()));
    table->getScreenSize(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1280);
    // The available memory must fit a signed 32-bit number, whatever the machine has.
    EXPECT_LE(table->getAvailableMemory(), 0x7FFFFFFFu);
    EXPECT_GT(table->getTotalMemory(), 0u);
    EXPECT_EQ(table->getDebugLevel(), 0);
}

TEST_F(TpPaintHostCallbacks, ReportsBeepAndAnswerTrue) {
    const int before = platBeepCount();
    EXPECT_TRUE(table->reportMessage(-1, -1, 0, "You cannot undo any more actions.\n", nullptr));
    EXPECT_EQ(platBeepCount(), before + 1);
}

TEST_F(TpPaintHostCallbacks, ViewsComeFromTheFactoryAndTakeTheViewCalls) {
    // Without a factory in the hooks the entry answers null, so the hook has to be set before a
    // stack is created.
    EXPECT_EQ(table->createLayerStackView(3, nullptr), nullptr) << "no factory yet";
    paintHostHooks().createLayerStackView = &makeFakeView;
    PaintManager& manager = thePaintManager();
    // The manager gets its view through the table and the hook, so makeFakeView has set lastView
    // by the time this returns.
    const int32_t handle = manager.createStack(nullptr);
    ASSERT_GE(handle, 0);
    FakeView* view = lastView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(manager.getStackViewId(handle), view);
    EXPECT_TRUE(table->isCurrentStack(handle));
    EXPECT_FALSE(table->isCurrentStack(handle + 1));
    EXPECT_EQ(manager.getStackDisplayImage(handle)->getWidth(), 16);

    table->redrawViewNow(view);
    table->updateViewDisplay(view, true);
    // Takes no flag and reaches the view as updateDisplay(false), which is the second value
    // expected in updates.
    table->updateViewDisplayPlain(view);
    table->requestViewRedraw(view, 37);
    table->cancelViewRedraw(view);
    EXPECT_EQ(view->redraws, 1);
    EXPECT_EQ(view->updates, (std::vector<bool>{true, false}));
    EXPECT_EQ(view->requests, (std::vector<int32_t>{37}));
    EXPECT_EQ(view->cancels, 1);
    EXPECT_TRUE(table->viewCanRedraw(view));
    EXPECT_EQ(table->getViewDisplay(view), view->displayImage());

    // The stack's reference goes with the stack, and the view with it.
    manager.deleteStack(handle);
    // The view pointer is dangling by now, so the check reads the static count instead of the
    // view.
    EXPECT_EQ(FakeView::live, 0);
}

TEST_F(TpPaintHostCallbacks, LayersChangedRefreshesThePaneOutsideProxyMode) {
    // The lambda captures nothing, so its counter has to be static. It is set to 0 separately
    // because a static keeps its value when the test is repeated in one process.
    static int32_t paneRefreshes = 0;
    paneRefreshes = 0;
    paintHostHooks().refreshLayerPane = [] { ++paneRefreshes; };
    // Cleared first, so that the environment the tests are started in does not decide the result.
    unsetenv("KLV_HIDE_PANE_UI");
    table->layersChanged(&thePaintManager());
    EXPECT_EQ(paneRefreshes, 1);
    setenv("KLV_HIDE_PANE_UI", "1", 1);
    // The count stays at 1, which shows that the variable is looked at on each call and not
    // remembered from the first.
    table->layersChanged(&thePaintManager());
    EXPECT_EQ(paneRefreshes, 1);
    unsetenv("KLV_HIDE_PANE_UI");
}

TEST_F(TpPaintHostCallbacks, TemporaryNamesAreNewPrivateFiles) {
    // The caller owns the name and gives it back with std::free, so the text is copied before
    // that.
    char* name = table->makeTempFileName();
    ASSERT_NE(name, nullptr);
    const std::string path(name);
    std::free(name);
    const std::string base = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(base.rfind("OXR", 0), 0u) << base;
    struct stat st;
    // lstat does not follow symbolic links, so a link in place of the file would fail the S_ISREG
    // check below.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "the file exists already";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask leaves only the permission bits: the owner may read and write, others may do
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The first file still exists here, so the second call has to find another name.
    char* second = table->makeTempFileName();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(path, second);
    ::unlink(second);
    std::free(second);
    ::unlink(path.c_str());
}
