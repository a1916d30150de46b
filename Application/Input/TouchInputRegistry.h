#pragma once

#include "Application/Input/TouchContact.h"

#include <map>
#include <memory>

namespace ktThread {
class Mutex;
}

class RecognizerSet;

/// Every touch source's id and recogniser set. A pen stroke suspends every
/// set so a hand resting on the screen cannot pan or zoom.
///
/// Ownership: `instance` is the process's registry; it owns the sets.
/// Threads: any (the maps are locked); a set is stopped outside the lock.
class TouchInputRegistry {
public:
    TouchInputRegistry();
    ~TouchInputRegistry();
    TouchInputRegistry(const TouchInputRegistry&) = delete;
    TouchInputRegistry& operator=(const TouchInputRegistry&) = delete;

    static TouchInputRegistry& instance();

    /// A new id (counting from 0) with a started recogniser set; every
    /// source gives kind 0.
    int addSource(int kind);
    /// The set's worker is stopped before its gestures go.
    void removeSource(int id);
    /// Nothing for an id without a set.
    void routeContact(int id, const TouchContact& contact);
    void suspendGestures();
    void resumeGestures();
    /// The set of a source, null when none (for feeding it synchronously).
    RecognizerSet* recognizers(int id);
    /// Every source goes (program end).
    void removeAll();

private:
    std::unique_ptr<ktThread::Mutex> lock_;
    std::map<int, int> kinds_;
    std::map<int, std::unique_ptr<RecognizerSet>> sets_;
    int nextId_ = 0;
};
