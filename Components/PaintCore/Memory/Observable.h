#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/GapList.h"

class Observer;

/// Something that announces its changes to the observers registered with
/// it: stamps tell their stamp images and renderers, image paint sources
/// tell the stamps that paint with them. The list of observers is made on
/// the first addObserver; the same observer may be registered twice and is
/// then told twice.
///
/// Observers may add or remove observers (themselves included) while being
/// told of a change: a removed observer that has not been told yet is
/// skipped, an added one is told from the next change on.
/// Ownership: observers are not owned; each must unregister before it is
/// destroyed. Threads: the painting thread only; nothing is locked.
class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    /// Tells every registered observer observableDestroyed, in list order.
    virtual ~Observable();

    /// Appends the observer (a null observer is ignored).
    virtual void addObserver(Observer* observer);
    /// Removes the first registration of the observer; nothing when absent.
    virtual void removeObserver(Observer* observer);
    /// Calls observableChanged on each observer registered now.
    virtual void notifyObservers();

    /// Number of registrations (0 before the first addObserver).
    int32_t observerCount() const;
    /// Slots of the list's storage (0 before the first addObserver).
    int32_t observerCapacity() const;

private:
    GapList<Observer*>* observers_ = nullptr;
};
