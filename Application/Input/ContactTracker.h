#pragma once

#include "Application/Input/TouchContact.h"

#include <map>

/// Whether a pad's finger is trusted, per finger: a finger is trusted once
/// it has held without jumping for 0.04 s and the pad says so, and stays
/// trusted until it lifts. Fingers smaller than 5 mm are never trusted
/// while they move (a palm's edge or a knuckle).
/// Threads: the pad's callback thread.
class ContactTracker {
public:
    /// Sets the contact's confident flag from the tracker's verdict; the
    /// flag it comes with is the pad's own.
    void track(TouchContact& contact);

private:
    std::map<int, TouchContact> stored_;
    std::map<int, bool> trusted_;
};
