#pragma once

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktThreadCondition.h"

namespace ktThread {

/// First-in-first-out queue between threads: push appends under the
/// condition's mutex and signals; pop waits without limit while the queue is
/// empty. The queue holds plain values (for pointers: it neither counts
/// references nor deletes what they point to).
/// Threads: any; must not be destroyed while a thread waits in pop.
template <class T> class Queue {
public:
    Queue() = default;
    virtual ~Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    void push(const T& item) {
        ScopedLock guard(&condition_.mutex());
        guard.lock();
        items_.pushBack(item);
        condition_.signal();
    }

    /// Takes the front element, waiting while there is none.
    T pop() {
        ScopedLock guard(&condition_.mutex());
        guard.lock();
        while (items_.empty())
            condition_.wait(0, 0);
        T item = items_.front();
        items_.popFront();
        return item;
    }

private:
    /// Its mutex guards items_.
    Condition condition_;
    ktDListOf<T> items_;
};

} // namespace ktThread
