/*
 * Checks the process-wide list that gives idle tasks one slice at a time, in turn. Probes write
 * their names to a log when they run, so the log shows the order of slices, and a probe can alter
 * the list from inside its own slice. The changed signal is counted to show that it fires when the
 * list goes from empty to filled or back. Reference counts and a deletion counter show how long
 * the list keeps a task alive.
 */
#include "Components/Base/Utility/ktUtilIdleTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kt::RefPtr;
using ktUtil::IdleTask;
using ktUtil::IdleTasks;

/// Records each slice in a shared log; a test may give it something to do
/// during its next slice.
class IdleProbe : public IdleTask {
public:
    // The log, and the counter if one is given, are borrowed and must outlive the probe.
    IdleProbe(std::string name, std::vector<std::string>* log, int* deleted = nullptr)
        : name_(std::move(name)), log_(log), deleted_(deleted) {}
    ~IdleProbe() override {
        if (deleted_)
            ++*deleted_;
    }
    void onIdle() override {
        log_->push_back(name_);
        if (duringSlice) {
            // The action is taken out and the member cleared before the call, so it runs once and
            // may itself set a new action for a later slice. The explicit null is needed because a
            // moved-from std::function has an unspecified state.
            auto action = std::move(duringSlice);
            duringSlice = nullptr;
            action();
        }
    }
    std::function<void()> duringSlice;

private:
    std::string name_;
    std::vector<std::string>* log_;
    int* deleted_;
};

/// The idle-task list is process-wide: every test starts and ends with it
/// empty and counts its `changed` emissions.
class ktUtilIdleTasks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tasks().hasTasks());
        tasks().changed.connectFunction(new ktRTB::FunctionVoidGlobal(&ktUtilIdleTasks::onChanged));
        // The counter is static and would otherwise carry over from the test before.
        changes = 0;
    }
    // Disconnects first, so the clean-up is not counted. Tasks that a test already removed are
    // removed again here, which has to be harmless. A task left behind would keep a pointer to
    // this fixture's log after the log is gone.
    void TearDown() override {
        tasks().changed.disconnectAll();
        for (auto& task : added)
            tasks().remove(task);
        EXPECT_FALSE(tasks().hasTasks());
    }
    static IdleTasks& tasks() { return IdleTasks::instance(); }
    RefPtr<IdleProbe> add(const std::string& name) {
        RefPtr<IdleProbe> task(new IdleProbe(name, &log));
        added.push_back(task);
        tasks().add(task);
        return task;
    }
    void run(int slices) {
        for (int i = 0; i < slices; ++i)
            tasks().runNext();
    }
    static void onChanged() { ++changes; }

    // Static because the signal calls a plain function that has no fixture to refer to.
    static inline int changes = 0;
    std::vector<std::string> log;
    std::vector<RefPtr<IdleTask>> added;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(ktUtilIdleTasks, EmptyListDoesNothing) {
    run(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(ktUtilIdleTasks, TasksTakeTurnsInOrderOfAdding) {
    add("A");
    RefPtr<IdleProbe> b = add("B");
    add("C");
    EXPECT_EQ(changes, 1) << "only the first task changes the list from empty";
    // D joins while B is running and goes to the end of the round, so C still comes before it. The
    // seventh slice is C in the second round.
    b->duringSlice = [this] { add("D"); };
    run(7);
    EXPECT_EQ(log, (Log{"A", "B", "C", "D", "A", "B", "C"}));
}

TEST_F(ktUtilIdleTasks, AddingTwiceKeepsOneEntry) {
    RefPtr<IdleProbe> a = add("A");
    tasks().add(a);
    add("B");
    run(4);
    EXPECT_EQ(log, (Log{"A", "B", "A", "B"}));
    // A second entry for the same task would raise this count and give A two turns in a round.
    EXPECT_EQ(a->refCount(), 4) << "ours, the test's list, and the list's two";
}

TEST_F(ktUtilIdleTasks, DoneTaskIsDroppedAtOnce) {
    int deleted = 0;
    {
        RefPtr<IdleProbe> only(new IdleProbe("A", &log, &deleted));
        tasks().add(only);
        // Captures a raw pointer, since a RefPtr would make the task hold a reference to itself
        // through its own action.
        only->duringSlice = [p = only.get()] { p->setDone(); };
    }
    EXPECT_EQ(changes, 1);
    run(1);
    EXPECT_EQ(deleted, 1) << "the list held the last references";
    EXPECT_FALSE(tasks().hasTasks());
    // One emission for the first task added and one for the list becoming empty.
    EXPECT_EQ(changes, 2);
    run(1);
    EXPECT_EQ(log, (Log{"A"}));
}

TEST_F(ktUtilIdleTasks, RemovingTheNextTaskSkipsIt) {
    RefPtr<IdleProbe> a = add("A");
    RefPtr<IdleProbe> b = add("B");
    add("C");
    // B is next in line when A removes it. The list has to move its position on to C rather than
    // keep pointing at the removed entry.
    a->duringSlice = [b] { tasks().remove(b); };
    run(4);
    EXPECT_EQ(log, (Log{"A", "C", "A", "C"}));
}

TEST_F(ktUtilIdleTasks, TaskRemovingItselfLivesUntilItsSliceEnds) {
    int deleted = 0;
    {
        RefPtr<IdleProbe> a(new IdleProbe("A", &log, &deleted));
        tasks().add(a);
        // After the enclosing block ends, only the list refers to the task, so remove() would
        // destroy it in the middle of onIdle() without the reference held by runNext.
        a->duringSlice = [p = a.get(), &deleted, this] {
            tasks().remove(p);
            // Still alive: runNext holds a reference during the slice.
            EXPECT_EQ(deleted, 0);
            log.push_back("after remove");
        };
    }
    run(1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(log, (Log{"A", "after remove"}));
    EXPECT_EQ(changes, 2);
}
