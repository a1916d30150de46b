#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktTreeMap.h"
#include "Components/Base/Utility/ktUndoGroup.h"

#include <cstdint>

struct ktDListNode;

namespace ktUndo {

class ManagerImpl;

/// The group of the undo manager. Step-less groups run all their commands,
/// from the first on redo and from the last done one down on undo; groups
/// with a step size run at most that many from where the last call stopped.
/// The group is marked done when a redo reaches its last command and undone
/// when an undo reaches its first.
///
/// Owned by the manager that created it; emits `destroyed` from its
/// destructor so that the manager drops it from its queue.
/// Threads: UI thread only.
class GroupImpl : public Group {
public:
    /// A copy of the name (null allowed); the manager (may be null for a
    /// group used on its own) receives `busy` and `changed` notices.
    GroupImpl(const char* name, ManagerImpl* manager, int id);
    /// Writes its trace line, emits the manager's busy(true), discards then
    /// deletes every command, emits `destroyed`, emits busy(false).
    ~GroupImpl() override;

    bool doIt(bool* flagged) override;
    bool undoIt(bool* flagged) override;
    void addCommand(Command* command) override;
    Command* commandAt(int index) override;
    int commandCount() const override;
    int size() const override;
    const char* name() const override;
    int id() const override;
    int nextCommandNumber() override;
    void setRemovable(bool removable) override;
    bool isRemovable() const override;
    bool isDynamic() const override;
    void setDynamic(bool dynamic) override;
    void declarePointer(const void* pointer) override;
    bool isPointerDeclared(const void* pointer) const override;
    void pointerDestroyed(const void* pointer) override;
    void setStepSize(int stepSize) override;
    int stepSize() const override;
    void removeCommands(int from, int to) override;
    int lastDoneIndex() const override;
    void setStepwise(bool stepwise) override;
    bool isStepwise() const override;
    void close() override;

    /// Emitted by the destructor with this group.
    ktRTB::SignalOf<Group*> destroyed;

private:
    friend class ManagerImpl;
    /// Tells the manager that the commands changed, so that it measures the
    /// group again before it next checks its byte budget.
    void contentsChanged();

    ktDynArrayOf<Command*> commands_;
    ktTreeSetOf<const void*> declaredPointers_;
    int id_;
    int commandCounter_ = 0;
    ManagerImpl* manager_;
    char* name_;
    int stepSize_ = -1;
    int lastDoneIndex_ = -1;
    bool dynamic_ = false;
    bool removable_ = true;
    bool stepwise_ = false;

    // The manager's bookkeeping: where the group sits in its queue (null
    // while in none), and its size as last measured.
    ktDListNode* queueNode_ = nullptr;
    int64_t measuredSize_ = 0;
    bool sizeStale_ = false;
};

} // namespace ktUndo
