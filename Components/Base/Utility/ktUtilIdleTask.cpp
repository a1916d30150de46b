#include "Components/Base/Utility/ktUtilIdleTask.h"

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktTreeMap.h"

#include <cstdint>

namespace ktUtil {

namespace {

using TaskRef = kt::RefPtr<IdleTask>;

// Membership is looked up by the task's address as an unsigned number.
struct ByAddress {
    bool operator()(const TaskRef& a, const TaskRef& b) const {
        return reinterpret_cast<uintptr_t>(a.get()) < reinterpret_cast<uintptr_t>(b.get());
    }
};

class IdleTasksImpl : public IdleTasks {
public:
    IdleTasksImpl() { cursor_ = tasks_.end().node(); }

    void add(const TaskRef& task) override {
        if (!task || index_.contains(task))
            return;
        tasks_.pushBack(task);
        index_.insert(task, tasks_.raw()->head.prev);
        if (tasks_.size() == 1)
            changed.emit();
    }

    void remove(const TaskRef& task) override {
        auto found = index_.find(task);
        if (found == index_.end())
            return;
        ktDListNode* node = found.value();
        if (node == cursor_)
            cursor_ = node->next;
        index_.erase(found);
        tasks_.erase(ktDListOf<TaskRef>::iterator(node));
        if (tasks_.empty())
            changed.emit();
    }

    void runNext() override {
        if (!hasTasks())
            return;
        if (cursor_ == tasks_.end().node())
            cursor_ = tasks_.begin().node();
        // The rotation moves on before the slice runs, so the slice may add
        // or remove tasks (itself included) freely.
        TaskRef task = *ktDListOf<TaskRef>::iterator(cursor_);
        cursor_ = cursor_->next;
        task->onIdle();
        if (task->isDone())
            remove(task);
    }

    bool hasTasks() const override { return !tasks_.empty(); }

private:
    ktDListOf<TaskRef> tasks_;
    ktTreeMapOf<TaskRef, ktDListNode*, ByAddress> index_;
    /// The node whose task runs next; the list's end at the start of a
    /// rotation.
    ktDListNode* cursor_;
};

} // namespace

IdleTasks::~IdleTasks() = default;

IdleTasks& IdleTasks::instance() {
    static IdleTasksImpl tasks;
    return tasks;
}

} // namespace ktUtil
