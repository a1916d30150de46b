/*
 * Checks the exact text that the undo manager writes to a trace file while groups and commands are
 * created, undone, redone, invalidated and deleted. The fixture gives a test its own file and its
 * own manager; open() starts the trace and closeAndRead() ends it and returns the file's bytes for
 * a whole-text comparison. Where open() is called decides which events appear, so some tests build
 * their groups first and open the trace later. Deletion lines contain command addresses, which
 * have to be formatted while the command still exists.
 */
#include "Components/Base/Utility/ktUndoTrace.h"

#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/Base/Utility/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Formats a pointer the way the trace prints it: 0x and sixteen upper-case hex digits padded with
// zeros, so 0x1a2b becomes 0x0000000000001A2B. The fixed form avoids %p, whose output differs
// between platforms.
std::string address(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

/// Opens a fresh trace file for the test and reads it back after closing.
class ktUndoTrace : public testing::Test {
protected:
    // The file name contains the test's name, so tests do not share a file. Removing a leftover
    // file first means that the text read back comes from this run alone.
    void SetUp() override {
        path_ = testing::TempDir() + "undo_trace_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        std::remove(path_.c_str());
    }
    // Closes the trace even when a failed ASSERT ended the test early. After closeAndRead() this
    // is a second close. The fixture's manager is destroyed later still, so groups it holds at
    // that point add no lines.
    void TearDown() override { ktUndo::closeTrace(); }
    // A failed ASSERT in a helper returns from the helper only; the test body goes on.
    void open() { ASSERT_TRUE(ktUndo::openTrace(path_.c_str())); }
    // Closes before reading, so that buffered lines have reached the file. Binary mode returns the
    // bytes without newline translation. A file that cannot be opened gives an empty string.
    std::string closeAndRead() {
        ktUndo::closeTrace();
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Declared before the manager and so destroyed after it: the commands that the manager still
    // owns hold a pointer to this log.
    UndoLog log;
    std::unique_ptr<ktUndo::ManagerImpl> manager{ktUndo::ManagerImpl::create()};

private:
    std::string path_;
};

// Written when a trace is opened. A trace with no events consists of exactly this text.
const std::string kSeparator = "\n------------------------------\n\n";

} // namespace

TEST_F(ktUndoTrace, DoUndoAndDeletionLines) {
    open();
    ktUndo::Group* group = manager->newGroup("Paint", false);
    // Not deleted here: the command belongs to its group, as the delete lines expected below show.
    auto* stroke = new LoggingCommand(group, "Stroke", &log);
    // Taken now because manager.reset() deletes the command before the expected text is built.
    std::string at = address(stroke);
    ASSERT_TRUE(manager->undoIt(nullptr));
    ASSERT_TRUE(manager->doIt(nullptr));
    // Nothing is left to redo, yet the call succeeds. It adds the manager's line and the "at end
    // of queue" line, but none for a group or command.
    ASSERT_TRUE(manager->doIt(nullptr));
    // Destroying the manager before the file is closed is what gets the clearAllGroups and delete
    // lines into the trace.
    manager.reset();
    // Undo lines start with a minus and redo lines with a plus, indented two more spaces at each
    // step from manager to group to command. With a single command, the manager, group and command
    // all report the same 1024 bytes.
    EXPECT_EQ(closeAndRead(), kSeparator +
                                  "--------------------------------------------------------\n"
                                  "ktUndo::newGroup (Paint, dynamic = 0)\n"
                                  "ktUndo::Manager: pruneTrailingInvalidGroups()\n"
                                  "  ktUndo::Group: new group (Paint)\n"
                                  "    ktUndo::Command: new (Stroke, " +
                                  at +
                                  ")\n"
                                  "- ktUndo::Manager: undoIt() - 1 groups, 1024 bytes used\n"
                                  "  - ktUndo::Group: undoIt() - (Paint) 1 commands 1024 bytes.\n"
                                  "    - ktUndo::Command: undoIt (Stroke, " +
                                  at +
                                  "), 1024 bytes\n"
                                  "+ ktUndo::Manager: doIt() - 1 groups, 1024 bytes used\n"
                                  "  + ktUndo::Group: doIt() - (Paint) 1 commands 1024 bytes.\n"
                                  "    + ktUndo::Command: doIt (Stroke, " +
                                  at +
                                  "), 1024 bytes\n"
                                  "+ ktUndo::Manager: doIt() - 1 groups, 1024 bytes used\n"
                                  "+ ktUndo::Manager: doIt() - at end of queue.\n"
                                  "ktUndo::Manager: clearAllGroups()\n"
                                  "  ktUndo::Group: delete group (Paint) - 1024 bytes\n"
                                  "    ktUndo::Command: delete (Stroke, " +
                                  at + ")\n");
}

TEST_F(ktUndoTrace, FailureLines) {
    ktUndo::Group* group = manager->newGroup("G", false);
    auto* bad = new LoggingCommand(group, "Bad", &log);
    bad->failUndo = true;
    std::string at = address(bad);
    // Opened after the group and command exist, so their creation lines are not part of the
    // expected text.
    open();
    // The failure travels upwards: the command is marked invalid, then its group, and the manager
    // reacts by clearing all groups. That deletes the command, so bad must not be used after this
    // call.
    EXPECT_FALSE(manager->undoIt(nullptr));
    EXPECT_EQ(closeAndRead(),
              kSeparator +
                  "- ktUndo::Manager: undoIt() - 1 groups, 1024 bytes used\n"
                  "  - ktUndo::Group: undoIt() - (G) 1 commands 1024 bytes.\n"
                  "    - ktUndo::Command: undoIt (Bad, " +
                  at +
                  "), 1024 bytes\n"
                  "    - ktUndo::Command: undo of Bad returned failure.  Marking invalid.\n"
                  "  ! ktUndo::Group: 'undo' of command 0 (Bad) returnedfailure status\n"
                  "  ! ktUndo::Group: marking group (G) invalid.\n"
                  "ktUndo::Manager: currentGroupIsInvalid()\n"
                  "ktUndo::Manager: clearAllGroups()\n"
                  "  ktUndo::Group: delete group (G) - 1024 bytes\n"
                  "    ktUndo::Command: delete (Bad, " +
                  at + ")\n");
}

TEST_F(ktUndoTrace, InvalidGroupAndPruningLines) {
    int object = 0;
    // This group has a declared pointer but no command, which is why its delete line reports 0
    // bytes.
    manager->newGroup("P", false)->declarePointer(&object);
    auto* undone = new LoggingCommand(manager->newGroup("U", false), "c", &log);
    std::string at = address(undone);
    // Undoes U, the newest group, and leaves P as the last group that is not undone.
    ASSERT_TRUE(manager->undoIt(nullptr));
    open();
    // Only marks P invalid. The group stays in the manager until the next newGroup() prunes it.
    manager->pointerDestroyed(&object);
    // The order of pruning matters: deleting the undone U first makes the invalid P the trailing
    // group, so the second pass can delete it as well. The first test has nothing undone and shows
    // no pruneUndoneGroups line.
    manager->newGroup("Q", true);
    EXPECT_EQ(closeAndRead(), kSeparator + "!   ktUndo::Group: pointer " + address(&object) +
                                  " declared by group has been destroyed\n"
                                  "!   ktUndo::Group: marking group (P) invalid.\n"
                                  "--------------------------------------------------------\n"
                                  "ktUndo::newGroup (Q, dynamic = 1)\n"
                                  "ktUndo::Manager: pruneUndoneGroups()\n"
                                  "  ktUndo::Group: delete group (U) - 1024 bytes\n"
                                  "    ktUndo::Command: delete (c, " +
                                  at +
                                  ")\n"
                                  "ktUndo::Manager: pruneTrailingInvalidGroups()\n"
                                  "  ktUndo::Group: delete group (P) - 0 bytes\n"
                                  "  ktUndo::Group: new group (Q)\n");
}

TEST_F(ktUndoTrace, LongLinesAreCut) {
    // Long enough to push both lines that contain the name past the limit of 1023 characters.
    std::string name(1100, 'n');
    open();
    manager->newGroup(name.c_str(), false);
    // The cut takes the closing text and the newline too, so the next entry continues on the same
    // line. The first prefix has 18 characters, which leaves room for 1005 of the 1100 letters;
    // the second has 28 and leaves 995.
    std::string expected = kSeparator +
                           "--------------------------------------------------------\n" +
                           ("ktUndo::newGroup (" + name).substr(0, 1023) +
                           "ktUndo::Manager: pruneTrailingInvalidGroups()\n" +
                           ("  ktUndo::Group: new group (" + name).substr(0, 1023);
    EXPECT_EQ(closeAndRead(), expected);
}

TEST_F(ktUndoTrace, NothingIsWrittenWithoutATrace) {
    open();
    std::string first = closeAndRead();
    // Creating a group would write several lines if a trace were open. The second closeAndRead()
    // closes an already closed trace and must find the file unchanged.
    manager->newGroup("Quiet", false);
    EXPECT_EQ(closeAndRead(), first);
    EXPECT_EQ(first, kSeparator);
}
