/*
 * Keeps one RecognizerSet per touch source under an id and passes contacts and pen suspensions on
 * to the sets. addSource hands out the id that routeContact, recognizers and removeSource look up,
 * and an unknown id is ignored or answered with null. One lock guards both maps and the id
 * counter.
 */
#include "Application/Input/TouchInputRegistry.h"

#include "Application/Input/RecognizerSet.h"

#include "Components/Base/Utility/ktThreadMutex.h"

#include <vector>

TouchInputRegistry::TouchInputRegistry() : lock_(std::make_unique<ktThread::Mutex>()) {}

TouchInputRegistry::~TouchInputRegistry() {
    removeAll();
}

TouchInputRegistry& TouchInputRegistry::instance() {
    static TouchInputRegistry registry;
    return registry;
}

int TouchInputRegistry::addSource(int kind) {
    auto set = std::make_unique<RecognizerSet>();
    // A worker that cannot start leaves the source without recognition.
    (void)set->start();
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    // Ids are not reused, so a contact arriving late for a removed source cannot reach a newer
    // one.
    const int id = nextId_++;
    kinds_[id] = kind;
    sets_[id] = std::move(set);
    return id;
}

void TouchInputRegistry::removeSource(int id) {
    std::unique_ptr<RecognizerSet> set;
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        kinds_.erase(id);
        auto found = sets_.find(id);
        if (found == sets_.end())
            return;
        set = std::move(found->second);
        sets_.erase(found);
    }
    // Stopping waits for the worker and delivers sent messages meanwhile; a handler that called
    // back into the registry would need the lock, so it is released first.
    set->stop();
}

void TouchInputRegistry::routeContact(int id, const TouchContact& contact) {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    auto found = sets_.find(id);
    if (found != sets_.end())
        found->second->enqueue(contact);
}

void TouchInputRegistry::suspendGestures() {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    for (auto& [id, set] : sets_)
        set->suspend();
}

void TouchInputRegistry::resumeGestures() {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    for (auto& [id, set] : sets_)
        set->resume();
}

// The lock covers only the lookup: the pointer is good until the source is removed.
RecognizerSet* TouchInputRegistry::recognizers(int id) {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    auto found = sets_.find(id);
    return found == sets_.end() ? nullptr : found->second.get();
}

void TouchInputRegistry::removeAll() {
    std::vector<std::unique_ptr<RecognizerSet>> sets;
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        kinds_.clear();
        // The moves leave null entries in the map, so it is cleared before the lock is released.
        for (auto& [id, set] : sets_)
            sets.push_back(std::move(set));
        sets_.clear();
    }
    for (std::unique_ptr<RecognizerSet>& set : sets)
        set->stop();
}
