/*
 * Checks start-up initialisers that register themselves when constructed and are then run and shut
 * down as a group. runAll() counts how often an initialiser is reached through dependency chains,
 * runs dependencies before the objects that need them, and uses up the registrations;
 * shutdownAll() goes through the started ones in reverse. The lists are process-wide and refer to
 * objects on a test's stack, so they have to be emptied before those objects end. A shared journal
 * records the resulting order.
 */
#include "Components/Base/Utility/ktUtilInitializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the order of runs and shutdowns in a shared journal.
class Recorder : public ktUtil::Initializer {
public:
    // The base class takes care of registration, so a test has nothing to call between
    // constructing recorders and runAll(). A failWith of 0 means that run() succeeds.
    Recorder(std::string name, std::vector<std::string>* journal, int32_t failWith = 0)
        : name_(std::move(name)), journal_(journal), failWith_(failWith) {}

    // Writes to the journal before deciding the result, so a failing run is recorded as well.
    ktUtil::Error run() override {
        journal_->push_back("run " + name_);
        if (failWith_ != 0)
            return ktUtil::Error(failWith_, "%s failed", name_.c_str());
        return ktUtil::Error();
    }
    void shutdown() override { journal_->push_back("shutdown " + name_); }

private:
    std::string name_;
    std::vector<std::string>* journal_;
    int32_t failWith_;
};

// Declared after a test's initialisers, so that it ends before they do:
// empties the process-wide lists while the objects they name still exist.
struct EmptyLists {
    // runAll() comes first to use up registrations left by a test that stopped early;
    // shutdownAll() then clears whatever has been started. Journal entries made here are harmless,
    // as the journal belongs to the fixture and outlives the test's locals.
    ~EmptyLists() {
        (void)ktUtil::Initializer::runAll();
        ktUtil::Initializer::shutdownAll();
    }
};

class ktUtilInitializerTest : public testing::Test {
protected:
    std::vector<std::string> journal;
};

} // namespace

TEST_F(ktUtilInitializerTest, DependenciesRunFirstAndShutDownLast) {
    Recorder a("A", &journal), b("B", &journal), c("C", &journal);
    EmptyLists emptyLists;
    a.dependsOn(&b);
    b.dependsOn(&c);

    ktUtil::Error result = ktUtil::Initializer::runAll();
    EXPECT_FALSE(result.isError());
    // C is reached by itself, from B, and from A through B, which makes 3. B is reached by itself
    // and from A, and A only by itself. The run order goes from the highest count to the lowest,
    // the reverse of registration here.
    EXPECT_EQ(c.visitCount(), 3);
    EXPECT_EQ(b.visitCount(), 2);
    EXPECT_EQ(a.visitCount(), 1);
    ktUtil::Initializer::shutdownAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"run C", "run B", "run A", "shutdown A",
                                                 "shutdown B", "shutdown C"}));
}

TEST_F(ktUtilInitializerTest, IndependentInitialisersRunInRegistrationOrder) {
    Recorder first("first", &journal), second("second", &journal), third("third", &journal);
    EmptyLists emptyLists;
    EXPECT_FALSE(ktUtil::Initializer::runAll().isError());
    EXPECT_EQ(journal, (std::vector<std::string>{"run first", "run second", "run third"}));

    // The registrations are consumed: a second pass runs nothing.
    journal.clear();
    EXPECT_FALSE(ktUtil::Initializer::runAll().isError());
    EXPECT_TRUE(journal.empty());
}

// A failure does not stop the pass: the two initialisers after "five" still run, and the code 5 is
// replaced by the later 7.
TEST_F(ktUtilInitializerTest, EveryInitialiserRunsAndTheLastFailureWins) {
    Recorder five("five", &journal, 5), fine("fine", &journal), seven("seven", &journal, 7);
    EmptyLists emptyLists;
    ktUtil::Error result = ktUtil::Initializer::runAll();
    EXPECT_EQ(result.code(), 7);
    EXPECT_STREQ(result.messageAsChar(), "seven failed");
    EXPECT_EQ(journal, (std::vector<std::string>{"run five", "run fine", "run seven"}));
}

TEST_F(ktUtilInitializerTest, NothingRegisteredIsSuccess) {
    EXPECT_FALSE(ktUtil::Initializer::runAll().isError());
    ktUtil::Initializer::shutdownAll(); // nothing started: does nothing
    EXPECT_TRUE(journal.empty());
}

TEST_F(ktUtilInitializerTest, ADependencyCycleFailsClearlyWithoutRunningAnything) {
    // The fourth recorder has no dependencies and lies outside the cycle, yet it is not run
    // either. The message counts only the 3 members of the cycle, not the 4 registered.
    Recorder a("A", &journal), b("B", &journal), c("C", &journal), free("free", &journal);
    EmptyLists emptyLists;
    a.dependsOn(&b);
    b.dependsOn(&c);
    c.dependsOn(&a);

    ktUtil::Error result = ktUtil::Initializer::runAll();
    EXPECT_EQ(result.code(), 1);
    EXPECT_STREQ(result.messageAsChar(),
                 "Start-up initialisers depend on each other in a cycle of 3; none was run");
    EXPECT_TRUE(journal.empty());
}

TEST_F(ktUtilInitializerTest, AnInitialiserThatDependsOnItselfIsACycle) {
    Recorder self("self", &journal);
    EmptyLists emptyLists;
    // The shortest possible cycle, reported with a length of 1.
    self.dependsOn(&self);
    ktUtil::Error result = ktUtil::Initializer::runAll();
    EXPECT_EQ(result.code(), 1);
    EXPECT_STREQ(result.messageAsChar(),
                 "Start-up initialisers depend on each other in a cycle of 1; none was run");
}

TEST_F(ktUtilInitializerTest, ASharedDependencyIsReachedOnceForEveryChain) {
    // d is reached by itself, through b, through c, and through a by both.
    Recorder a("a", &journal), b("b", &journal), c("c", &journal), d("d", &journal);
    EmptyLists emptyLists;
    a.dependsOn(&b);
    a.dependsOn(&c);
    b.dependsOn(&d);
    c.dependsOn(&d);
    EXPECT_FALSE(ktUtil::Initializer::runAll().isError());
    EXPECT_EQ(d.visitCount(), 5);
    // Only the two ends are checked: b and c are both reached twice, by themselves and from a, so
    // their order relative to each other does not matter to this test.
    EXPECT_EQ(journal.front(), "run d");
    EXPECT_EQ(journal.back(), "run a");
}
