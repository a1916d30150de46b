/*
 * Runs, undoes and owns an ordered list of commands, with lastDoneIndex_ as the border between the
 * done commands and the rest. A new command is taken as already done: whatever lies past the
 * border is deleted, the command is appended, and the border moves onto it. Redo and undo then
 * move that border, and a command that fails makes the group invalid, which both check on entry.
 * While the group sits in the manager's queue, changes to its commands or its dynamic flag are
 * passed on, and its destruction is signalled so that the manager can unlink it.
 */
#include "Components/Base/Utility/ktUndoGroupImpl.h"

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/Base/Utility/ktUndoTracePrivate.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ktUndo {

GroupImpl::GroupImpl(const char* name, ManagerImpl* manager, int id)
    : id_(id), manager_(manager), name_(nullptr) {
    if (name) {
        std::size_t length = std::strlen(name);
        name_ = new char[length + 1];
        std::memcpy(name_, name, length + 1);
    }
    if (traceIsOpen())
        traceLine("  ktUndo::Group: new group (%s)\n", name_);
}

GroupImpl::~GroupImpl() {
    if (traceIsOpen())
        traceLine("  ktUndo::Group: delete group (%s) - %d bytes\n", name_, size());
    if (manager_)
        manager_->busy.emit(true);
    // Each command is told to discard while all the others still exist; no command is deleted
    // before this loop ends.
    for (Command* command : commands_)
        command->discard();
    // Taken out of the array first, so that no destructor meets a command
    // that is already gone.
    ktDynArrayOf<Command*> doomed;
    doomed.swap(commands_);
    for (Command* command : doomed)
        delete command;
    // The manager's listener still reads the queue node, the flags and the measured size of this
    // object, so they must be intact here. size() already gives 0, as the array is empty.
    destroyed.emit(this);
    delete[] name_;
    name_ = nullptr;
    if (manager_)
        manager_->busy.emit(false);
    declaredPointers_.clear();
    destroyed.disconnectAll();
}

bool GroupImpl::doIt(bool* flagged) {
    if (traceIsOpen())
        traceLine("  + ktUndo::Group: doIt() - (%s) %d commands %d bytes.\n", name_, commandCount(),
                  size());
    if (!isValid()) {
        if (traceIsOpen())
            traceLine("  ! ktUndo::Group: doIt() - (%s) invalid group.\n", name_);
        return false;
    }
    int count = commandCount();
    int first = 0;
    int last = count - 1;
    // A step size below 1 means the whole group runs at once, and a second redo in a row does
    // nothing.
    if (stepSize_ < 1) {
        if (isDone())
            return true;
    } else {
        first = lastDoneIndex_ + 1;
        // With 5 commands, step size 2 and lastDoneIndex_ 1, this runs commands 2 and 3; the next
        // call is cut off at 4.
        last = std::min(count - 1, lastDoneIndex_ + stepSize_);
    }
    for (int index = first; index <= last; ++index) {
        Command* command = commands_[index];
        bool ok = command->callDoIt();
        // Stored before the status is checked, so a failed command also counts as the last one
        // run.
        lastDoneIndex_ = index;
        if (!ok) {
            if (traceIsOpen()) {
                traceLine("  ! ktUndo::Group: 'do' of command %d (%s) returnedfailure status\n",
                          index, command->name());
                traceLine("  ! ktUndo::Group: marking group (%s) invalid.\n", name_);
            }
            markInvalid();
            return false;
        }
        if (flagged && command->isFlagged())
            *flagged = true;
    }
    // An empty group gets here with -1 == 0 - 1 and is marked done without running anything.
    if (lastDoneIndex_ == count - 1)
        markDone();
    return true;
}

bool GroupImpl::undoIt(bool* flagged) {
    if (traceIsOpen())
        traceLine("  - ktUndo::Group: undoIt() - (%s) %d commands %d bytes.\n", name_,
                  commandCount(), size());
    if (!isValid()) {
        if (traceIsOpen())
            traceLine("  ! ktUndo::Group: undoIt() - (%s) invalid group.\n", name_);
        return false;
    }
    int first = lastDoneIndex_;
    int last = 0;
    if (stepSize_ < 1) {
        if (isUndone())
            return true;
    } else {
        // With lastDoneIndex_ 4 and step size 2, commands 4 and 3 are undone and the border drops
        // to 2. The max keeps the last, shorter step from going below command 0.
        last = std::max(0, lastDoneIndex_ - stepSize_ + 1);
    }
    for (int index = first; index >= last; --index) {
        Command* command = commands_[index];
        bool ok = command->callUndoIt();
        lastDoneIndex_ = index - 1;
        if (!ok) {
            if (traceIsOpen()) {
                traceLine("  ! ktUndo::Group: 'undo' of command %d (%s) returnedfailure status\n",
                          index, command->name());
                traceLine("  ! ktUndo::Group: marking group (%s) invalid.\n", name_);
            }
            markInvalid();
            return false;
        }
        if (flagged && command->isFlagged())
            *flagged = true;
    }
    if (lastDoneIndex_ == -1)
        markUndone();
    return true;
}

void GroupImpl::addCommand(Command* command) {
    if (!command)
        return;
    if (command->number() == 0) {
        // Registration numbers the command and comes back here.
        command->registerWith(this);
        return;
    }
    // Drops the commands that could still be redone: with 5 commands and lastDoneIndex_ 2,
    // commands 3 and 4 go. With nothing undone, both bounds are equal and the call returns at
    // once.
    removeCommands(lastDoneIndex_ + 1, commandCount());
    close();
    commands_.pushBack(command);
    // The new command counts as done without being run here, so the next undo starts with it.
    lastDoneIndex_ = commandCount() - 1;
    contentsChanged();
    if (stepSize_ > 0 && manager_)
        manager_->changed.emit(true);
}

Command* GroupImpl::commandAt(int index) {
    int count = commandCount();
    // Negative indexes count from the end: of 3 commands, -1 gives command 2, while -4 becomes -1
    // and yields null.
    if (index < 0)
        index += count;
    if (index < 0 || index >= count)
        return nullptr;
    return commands_[index];
}

int GroupImpl::commandCount() const {
    return commands_.size();
}

int GroupImpl::size() const {
    // Summed in 64 bits and then clamped, so a huge total cannot wrap around in the int result.
    int64_t total = 0;
    for (const Command* command : commands_)
        total += command->size();
    return static_cast<int>(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
}

const char* GroupImpl::name() const {
    return name_;
}

int GroupImpl::id() const {
    return id_;
}

int GroupImpl::nextCommandNumber() {
    // Incremented first, so the first number is 1; addCommand reads 0 as "not numbered yet".
    return ++commandCounter_;
}

void GroupImpl::setRemovable(bool removable) {
    removable_ = removable;
}

bool GroupImpl::isRemovable() const {
    return removable_;
}

bool GroupImpl::isDynamic() const {
    return dynamic_;
}

void GroupImpl::setDynamic(bool dynamic) {
    // Leaving early on an unchanged value matters, because the manager adjusts its count of
    // non-dynamic groups by one on each notice.
    if (dynamic == dynamic_)
        return;
    dynamic_ = dynamic;
    if (manager_ && queueNode_)
        manager_->groupDynamicChanged(this);
}

void GroupImpl::declarePointer(const void* pointer) {
    if (pointer)
        declaredPointers_.insert(pointer);
}

bool GroupImpl::isPointerDeclared(const void* pointer) const {
    return declaredPointers_.contains(pointer);
}

void GroupImpl::pointerDestroyed(const void* pointer) {
    if (!isPointerDeclared(pointer))
        return;
    if (traceIsOpen()) {
        traceLine("!   ktUndo::Group: pointer 0x%p declared by group has been destroyed\n",
                  pointer);
        traceLine("!   ktUndo::Group: marking group (%s) invalid.\n", name_);
    }
    // The group stays in the queue; its next doIt or undoIt returns false, on which the manager
    // clears all groups.
    markInvalid();
}

void GroupImpl::setStepSize(int stepSize) {
    stepSize_ = stepSize;
}

int GroupImpl::stepSize() const {
    return stepSize_;
}

void GroupImpl::removeCommands(int from, int to) {
    if (from < 0 || from >= to || to > commandCount())
        return;
    ktDynArrayOf<Command*> doomed;
    doomed.assign(commands_.begin() + from, commands_.begin() + to);
    // Erased before the deletes, so that commands_ never holds a pointer to a deleted command.
    commands_.erase(commands_.begin() + from, commands_.begin() + to);
    for (Command* command : doomed)
        delete command;
    // Keeps the border inside the shortened list: after removing 2 to 5 (exclusive) from 5 done
    // commands, it falls from 4 to 1.
    if (lastDoneIndex_ > commandCount() - 1)
        lastDoneIndex_ = commandCount() - 1;
    contentsChanged();
    if (stepSize_ > 0 && manager_)
        manager_->changed.emit(true);
}

int GroupImpl::lastDoneIndex() const {
    return lastDoneIndex_;
}

void GroupImpl::setStepwise(bool stepwise) {
    // Independent of stepSize_: this class only stores the flag, which the manager reads to place
    // its cursor and to answer canUndo and canRedo.
    stepwise_ = stepwise;
}

bool GroupImpl::isStepwise() const {
    return stepwise_;
}

void GroupImpl::close() {}

void GroupImpl::contentsChanged() {
    // The flag lets a group enter the manager's stale list only once between two measurements,
    // however many commands it gains.
    if (manager_ && queueNode_ && !sizeStale_) {
        sizeStale_ = true;
        manager_->groupSizeStale(this);
    }
}

} // namespace ktUndo
