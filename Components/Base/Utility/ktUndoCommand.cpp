/*
 * Runs a command's doIt and undoIt behind state checks and gives each command its number, name and
 * trace lines. callDoIt and callUndoIt turn an invalid command away, skip a change already in
 * effect, and record the new state before any failure. Trace lines are written only while the
 * trace is open.
 */
#include "Components/Base/Utility/ktUndoCommand.h"

#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoTracePrivate.h"

#include <cstring>

namespace ktUndo {

namespace {

char* copyName(const char* name) {
    if (!name)
        return nullptr;
    std::size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    // Copies the terminator too: "ab" takes 3 bytes.
    std::memcpy(copy, name, length + 1);
    return copy;
}

} // namespace

Command::Command(Group* group, const char* name) : name_(copyName(name)) {
    // The subclass part is not built yet, so a size() call made from addCommand here would answer
    // 1024.
    if (group)
        registerWith(group);
}

Command::~Command() {
    // Number 0 means never registered, so no delete line is traced; name_ is freed last because
    // name() reads it.
    if (number_ != 0 && traceIsOpen())
        traceLine("    ktUndo::Command: delete (%s, 0x%p)\n", name(),
                  static_cast<const void*>(this));
    delete[] name_;
}

int Command::size() const {
    return 1024;
}

void Command::discard() {}

bool Command::isFlagged() const {
    return flagged_;
}

void Command::setFlagged(bool flagged) {
    flagged_ = flagged;
}

const char* Command::name() const {
    return name_ ? name_ : "noname";
}

void Command::registerWith(Group* group) {
    // The number comes first, since addCommand registers a command that still has none.
    number_ = group->nextCommandNumber();
    group->addCommand(this);
    if (traceIsOpen())
        traceLine("    ktUndo::Command: new (%s, 0x%p)\n", name(), static_cast<const void*>(this));
}

bool Command::callDoIt() {
    if (!isValid())
        return false;
    bool ok = true;
    if (!isDone()) {
        if (traceIsOpen())
            traceLine("    + ktUndo::Command: doIt (%s, 0x%p), %d bytes\n", name(),
                      static_cast<const void*>(this), size());
        ok = doIt();
    }
    markDone();
    if (!ok) {
        if (traceIsOpen())
            traceLine("    - ktUndo::Command: 'do' of %s returned failure.  Marking invalid.\n",
                      name());
        markInvalid();
    }
    return ok;
}

bool Command::callUndoIt() {
    if (!isValid())
        return false;
    bool ok = true;
    // An already undone command skips undoIt and still answers true.
    if (!isUndone()) {
        if (traceIsOpen())
            traceLine("    - ktUndo::Command: undoIt (%s, 0x%p), %d bytes\n", name(),
                      static_cast<const void*>(this), size());
        ok = undoIt();
    }
    markUndone();
    if (!ok) {
        if (traceIsOpen())
            traceLine("    - ktUndo::Command: undo of %s returned failure.  Marking invalid.\n",
                      name());
        markInvalid();
    }
    return ok;
}

} // namespace ktUndo
