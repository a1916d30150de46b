#include "Application/Online/TpThreadedTaskRunner.h"
#include "Application/Online/TpThreadedTaskWithProgress.h"

#include "Components/Base/Utility/ktUtilIdleTask.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A job that reports an extent, then works in slices until it has done
// `slices` of them or is cancelled, and ends in the state it is given.
class SliceJob : public TpThreadedTaskWithProgress {
public:
    void run(ktUtil::TaskProgress* progress) override {
        worker = std::this_thread::get_id();
        if (reportRange)
            progress->setRange(range);
        for (int i = 0; i < slices && !progress->isCancelled(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            progress->setValue(float(i + 1) / float(slices));
            ++done;
        }
        if (!progress->isCancelled() && finalState >= 0)
            progress->setState(finalState);
    }
    void label(ktString::IString& text) const override { text = u"Saving..."; }
    bool wantsProgressDialog(const ktUtil::ProgressRange& r) const override {
        return isLargeExtent(r, 4000.0);
    }
    bool isCancellable() const override { return cancellable; }

    bool reportRange = false;
    ktUtil::ProgressRange range;
    int slices = 1;
    int finalState = 0;
    bool cancellable = true;
    std::atomic<int> done{0};
    std::thread::id worker;
};

// Runs one slice: asks the runner to cancel once the job has started.
class CancelWhenStarted : public ktUtil::IdleTask {
public:
    CancelWhenStarted(TpThreadedTaskRunner* runner, SliceJob* job) : runner_(runner), job_(job) {}
    void onIdle() override {
        if (job_->done.load() == 0)
            return;
        runner_->cancel();
        cancelledAt = job_->done.load();
        setDone();
    }
    int cancelledAt = -1;

private:
    TpThreadedTaskRunner* runner_;
    SliceJob* job_;
};

} // namespace

// Which extents make a job ask for the progress dialog: the open's side is
// 6000, the others' 4000; a scale or rotate needs two layers at least.
TEST(TpThreadedTaskWithProgress, ExtentRuleAtItsBoundaries) {
    struct Case {
        int32_t w, h, n;
        double side;
        int32_t minimumCount;
        bool large;
    };
    const Case cases[] = {
        {6000, 6000, 1, 6000, 1, true},    {5999, 6000, 1, 6000, 1, false},
        {3000, 3000, 4, 6000, 1, true},    {3000, 3000, 3, 6000, 1, false},
        {4000, 4000, 1, 4000, 1, true},    {4000, 4000, 1, 4000, 2, false},
        {2829, 2829, 2, 4000, 2, true},    {2828, 2828, 2, 4000, 2, false},
        {30000, 30000, 0, 4000, 1, false}, {0, 0, 100, 4000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.n << " / " << c.side);
        EXPECT_EQ(
            TpThreadedTaskWithProgress::isLargeExtent({c.w, c.h, c.n}, c.side, c.minimumCount),
            c.large);
    }
}

// Jobs that end without the dialog: one that never reports an extent, one
// too small for the dialog, and the final states they set, or 3 when they
// set none. The work runs on another thread than the caller's.
TEST(TpThreadedTaskRunner, SmallJobsFinishWithoutADialog) {
    struct Case {
        const char* name;
        bool reportRange;
        ktUtil::ProgressRange range;
        int finalState;
        int expected;
    };
    const Case cases[] = {
        {"no extent", false, {}, 0, 0},
        {"small extent", true, {100, 100, 1}, 0, 0},
        {"failed after the work", true, {100, 100, 1}, 1, 1},
        {"no state", false, {}, -1, 3},
    };
    int dialogs = 0;
    platSetDialogIdleHook([&](HWND, uint32_t) { ++dialogs; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceJob job;
        job.reportRange = c.reportRange;
        job.range = c.range;
        job.slices = 3;
        job.finalState = c.finalState;
        EXPECT_EQ(job.execute(), c.expected);
        EXPECT_EQ(job.done.load(), 3);
        EXPECT_NE(job.worker, std::this_thread::get_id());
    }
    platSetDialogIdleHook(nullptr);
    EXPECT_EQ(dialogs, 0);
}

// A large job with no window to own the dialog: the runner keeps polling
// until the job is done. A cancel asked for while it works (from idle
// work on this thread, as the dialog's Cancel would) sets state 2 at once,
// ends cancelling, and the runner still waits for the work to stop.
TEST(TpThreadedTaskRunner, CancelStopsTheJobAndTheRunnerWaitsForIt) {
    SliceJob job;
    job.reportRange = true;
    job.range = {6000, 6000, 2};
    job.slices = 500;
    TpThreadedTaskRunner runner(&job);
    kt::RefPtr<CancelWhenStarted> canceller(new CancelWhenStarted(&runner, &job));
    ktUtil::IdleTasks::instance().add(canceller);
    EXPECT_EQ(runner.title(), ktString::IString(u"Saving..."));
    EXPECT_EQ(runner.run(), 2);
    EXPECT_TRUE(runner.isDone());
    EXPECT_GT(canceller->cancelledAt, 0);
    EXPECT_LT(job.done.load(), 500);
    EXPECT_FALSE(runner.isCancellable()); // no task once the run is over
    ktUtil::IdleTasks::instance().remove(canceller);
}
