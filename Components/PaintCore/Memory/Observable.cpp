#include "Components/PaintCore/Memory/Observable.h"

#include <vector>

#include "Components/PaintCore/Memory/Observer.h"

namespace {

/// Room asked for when the first observer arrives.
constexpr int32_t kInitialObservers = 5;

std::vector<Observer*> snapshot(GapList<Observer*>& list) {
    std::vector<Observer*> copy;
    copy.reserve(static_cast<std::size_t>(list.count()));
    for (int32_t i = 0; i < list.count(); ++i)
        copy.push_back(list.at(i));
    return copy;
}

int32_t indexOf(GapList<Observer*>& list, Observer* observer) {
    for (int32_t i = 0; i < list.count(); ++i)
        if (list.at(i) == observer)
            return i;
    return -1;
}

} // namespace

Observable::~Observable() {
    if (!observers_)
        return;
    // An observer told of the end may unregister itself; the copy keeps the
    // walk independent of that.
    for (Observer* observer : snapshot(*observers_))
        observer->observableDestroyed(this);
    delete observers_;
    observers_ = nullptr;
}

void Observable::addObserver(Observer* observer) {
    if (!observer)
        return;
    if (!observers_)
        observers_ = new GapList<Observer*>(kInitialObservers);
    observers_->insertAt(observers_->count(), observer);
}

void Observable::removeObserver(Observer* observer) {
    if (!observers_)
        return;
    const int32_t i = indexOf(*observers_, observer);
    if (i >= 0)
        observers_->removeAt(i);
}

void Observable::notifyObservers() {
    if (!observers_)
        return;
    // Observers change the live list while they are told; each one of the
    // copy is told only while it is still registered.
    for (Observer* observer : snapshot(*observers_)) {
        if (!observers_ || indexOf(*observers_, observer) < 0)
            continue;
        observer->observableChanged(this);
    }
}

int32_t Observable::observerCount() const {
    return observers_ ? observers_->count() : 0;
}

int32_t Observable::observerCapacity() const {
    return observers_ ? observers_->capacity() : 0;
}
