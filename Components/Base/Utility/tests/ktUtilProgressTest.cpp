/*
 * Pins down the arithmetic and signalling of progress reporting. TaskProgress is a plain holder of
 * state, value and range, whereas Progress handles form a tree: a child's increments are
 * multiplied by its scale and passed up to the root, which also owns the signals, the message and
 * the cancel flag. A handle that is destroyed or given a new node finishes the one it held, which
 * hands the unused rest of its range to the parent. Listener records the root's signals in order,
 * so the tests can compare whole event sequences.
 */
#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ktUtil::Progress;

/// Listens to the four signals of a progress tree.
struct Listener {
    void onProgress(void* owner) { events.push_back(tag("progress", owner)); }
    void onFinished(void* owner) { events.push_back(tag("finished", owner)); }
    void onMessage(void* owner) { events.push_back(tag("message", owner)); }
    // Called from inside isCancelled(), so a cancel made here is seen by the very query that
    // raised the poll.
    void onCancelPoll(void* owner) {
        events.push_back(tag("poll", owner));
        if (cancelOnPoll)
            progress->cancel();
    }
    // A signal with an unexpected owner gets a different text, so the comparison of event lists
    // fails without a separate check.
    std::string tag(const char* what, void* owner) const {
        return std::string(what) + (owner == expectedOwner ? "" : " (wrong owner)");
    }
    // The expected owner is the handle itself, not its node. Only the address is kept, so the
    // handle must stay in place while signals can arrive.
    void attach(Progress& p) {
        progress = &p;
        expectedOwner = &p;
        ktRTB::connect(p.progressSignal(), ktRTB::makeFunction(this, &Listener::onProgress),
                       tracking);
        ktRTB::connect(p.finishedSignal(), ktRTB::makeFunction(this, &Listener::onFinished),
                       tracking);
        ktRTB::connect(p.messageSignal(), ktRTB::makeFunction(this, &Listener::onMessage),
                       tracking);
        ktRTB::connect(p.cancelPollSignal(), ktRTB::makeFunction(this, &Listener::onCancelPoll),
                       tracking);
    }

    std::vector<std::string> events;
    Progress* progress = nullptr;
    void* expectedOwner = nullptr;
    bool cancelOnPoll = false;
    ktRTB::Signal tracking;
};

using Events = std::vector<std::string>;

} // namespace

TEST(ktUtilTaskProgress, StartsRunningAndCancelDisablesCancelling) {
    ktUtil::TaskProgress progress;
    // A fresh object is in state 3 and cancel moves it to 2, which also ends canCancel().
    EXPECT_EQ(progress.state(), 3);
    EXPECT_EQ(progress.value(), 0.0f);
    EXPECT_FALSE(progress.hasRange());
    EXPECT_TRUE(progress.canCancel());
    EXPECT_FALSE(progress.isCancelled());

    progress.setRange(ktUtil::ProgressRange(640, 480, 3));
    progress.setValue(0.25f);
    EXPECT_TRUE(progress.hasRange());
    EXPECT_EQ(progress.range(), ktUtil::ProgressRange(640, 480, 3));
    EXPECT_EQ(progress.value(), 0.25f);

    progress.cancel();
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_EQ(progress.state(), 2);
    EXPECT_FALSE(progress.canCancel());

    // The copy is taken while the original is cancelled and carries both state and range with it.
    ktUtil::TaskProgress copy(progress);
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(copy.range(), ktUtil::ProgressRange(640, 480, 3));
    // Being cancelled is read from the state, so setting another one takes it back.
    progress.setState(0);
    EXPECT_FALSE(progress.isCancelled());
}

// The upper cap turns 1.5 into 1.0, while -0.2 is kept as it is. Both calls raise one progress
// signal.
TEST(ktUtilProgress, RootCapsAtOneButNotAtZero) {
    Progress progress;
    Listener listener;
    listener.attach(progress);
    progress.setProgress(1.5);
    EXPECT_DOUBLE_EQ(progress.progress(), 1.0);
    progress.setProgress(-0.2);
    EXPECT_DOUBLE_EQ(progress.progress(), -0.2);
    EXPECT_EQ(listener.events, (Events{"progress", "progress"}));
}

// The child owns a quarter of the root's range, starting from 0.5. Half of it adds 0.5 x 0.25 =
// 0.125, giving 0.625; going back to 0.4 adds -0.1 x 0.25 = -0.025, giving 0.6; finishing adds the
// remaining 0.6 x 0.25 = 0.15, giving 0.75.
TEST(ktUtilProgress, SubProgressScalesIntoItsParent) {
    Progress root;
    root.setProgress(0.5);
    Progress child;
    root.beginSubProgress(0.25, child);
    child.setProgress(0.5);
    EXPECT_DOUBLE_EQ(root.progress(), 0.625);
    EXPECT_DOUBLE_EQ(child.progress(), 0.625) << "a sub-node reports the overall fraction";
    // done() is the node's own fraction, unlike progress(), which answers for the whole tree.
    EXPECT_DOUBLE_EQ(child.node()->done(), 0.5);
    child.setProgress(0.4);
    EXPECT_DOUBLE_EQ(root.progress(), 0.6) << "increments may be negative";
    child.node()->finish();
    EXPECT_DOUBLE_EQ(root.progress(), 0.75);
}

// An increment is scaled once per level: 1.0 becomes 0.5 in outer and 0.25 in root. Finishing
// outer sends up its other half, 0.5 x 0.5 = 0.25.
TEST(ktUtilProgress, NestedSubProgressMultipliesScales) {
    Progress root;
    Progress outer;
    Progress inner;
    root.beginSubProgress(0.5, outer);
    outer.beginSubProgress(0.5, inner);
    inner.setProgress(1.0);
    EXPECT_DOUBLE_EQ(root.progress(), 0.25);
    EXPECT_DOUBLE_EQ(outer.node()->done(), 0.5);
    // The outer node completes the rest of its own range when it finishes.
    outer.node()->finish();
    EXPECT_DOUBLE_EQ(root.progress(), 0.5);
}

// The child stops at 1.0, but its parent still receives the full 0.75, more than the 0.5 set aside
// for the child.
TEST(ktUtilProgress, CapsApplyPerNodeNotToTheIncrement) {
    Progress root;
    Progress child;
    root.beginSubProgress(0.5, child);
    child.setProgress(1.5);
    EXPECT_DOUBLE_EQ(child.node()->done(), 1.0);
    EXPECT_DOUBLE_EQ(root.progress(), 0.75) << "the uncapped increment 1.5 x 0.5 reaches the root";
}

// The child's 0.2 puts the root at 0.1. Finishing the root does not raise it to 1, and the child's
// remaining 0.8 x 0.5 = 0.4 is dropped because the parent is already finished.
TEST(ktUtilProgress, FinishingUnderAFinishedParentChangesNothing) {
    Progress root;
    Progress child;
    root.beginSubProgress(0.5, child);
    child.setProgress(0.2);
    root.node()->finish();
    child.node()->finish();
    EXPECT_DOUBLE_EQ(root.progress(), 0.1);
    EXPECT_TRUE(child.node()->isFinished());
}

TEST(ktUtilProgress, CancelPollRunsUntilCancelled) {
    Progress progress;
    Listener listener;
    listener.attach(progress);
    EXPECT_FALSE(progress.isCancelled());
    EXPECT_FALSE(progress.isCancelled());
    listener.cancelOnPoll = true;
    EXPECT_TRUE(progress.isCancelled()) << "a cancel from the poll counts at once";
    EXPECT_TRUE(progress.isCancelled());
    // Four queries but three polls: once cancelled, the answer comes without asking the listeners
    // again.
    EXPECT_EQ(listener.events, (Events{"poll", "poll", "poll"}));

    Progress child;
    progress.beginSubProgress(0.5, child);
    EXPECT_TRUE(child.isCancelled()) << "cancellation is the root's";
}

TEST(ktUtilProgress, SubNodesShareTheRootsSignalsAndMessage) {
    Progress root;
    Listener listener;
    listener.attach(root);
    Progress child;
    root.beginSubProgress(0.5, child);
    child.setMessage("Reading layers");
    EXPECT_STREQ(root.message().asChar(), "Reading layers");
    child.setProgress(0.5);
    child.cancel();
    EXPECT_TRUE(root.isCancelled());
    // The child's message and progress arrive with the root as owner. The cancel adds no event,
    // and neither does the query after it, which has no need to poll.
    EXPECT_EQ(listener.events, (Events{"message", "progress"}));
}

TEST(ktUtilProgress, DestroyingAHandleFinishesItsNode) {
    // Declared outside the block so that it outlives root and can receive the signal raised by its
    // destruction.
    Listener listener;
    {
        Progress root;
        listener.attach(root);
        {
            Progress child;
            root.beginSubProgress(0.4, child);
            child.setProgress(0.5);
        }
        // Setting 0.5 brought the root to 0.2, and the child's destructor added the other 0.2.
        // These are the two progress events; the root's own end raises finished without another
        // progress.
        EXPECT_DOUBLE_EQ(root.progress(), 0.4) << "the child completed its range";
        EXPECT_EQ(listener.events, (Events{"progress", "progress"}));
    }
    EXPECT_EQ(listener.events, (Events{"progress", "progress", "finished"}));
}

TEST(ktUtilProgress, BeginSubProgressFinishesWhatTheChildHeld) {
    Progress root;
    Listener listener;
    Progress child;
    // Connects to the root node the child starts with, which the next call replaces.
    listener.attach(child);
    root.beginSubProgress(0.5, child);
    EXPECT_EQ(listener.events, (Events{"finished"})) << "the child's own root finished";
    child.setProgress(0.5);
    root.beginSubProgress(0.5, child);
    // The first sub-node stood at 0.25 and gave its other 0.25 when it was replaced. The new node
    // starts from zero and has added nothing yet.
    EXPECT_DOUBLE_EQ(root.progress(), 0.5) << "the first sub-node completed on replacement";
    EXPECT_DOUBLE_EQ(child.node()->done(), 0.0);
}
