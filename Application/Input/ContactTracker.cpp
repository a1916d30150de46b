/*
 * Turns the pad's own confidence flag into a verdict per finger, kept in two maps keyed by contact
 * id that gain an entry at the down and lose it at the lift.
 */
#include "Application/Input/ContactTracker.h"

#include <algorithm>
#include <cmath>

void ContactTracker::track(TouchContact& c) {
    // The flag is both input and output; clearing it makes an early return answer untrusted unless
    // that branch sets it again.
    const bool own = c.confident;
    c.confident = false;
    auto stored = stored_.find(c.id);
    if (stored == stored_.end()) {
        if (c.state == TouchContact::kDown) {
            stored_[c.id] = c;
            trusted_[c.id] = false;
        }
        return;
    }
    if (c.state == TouchContact::kDown) {
        trusted_[c.id] = false;
        return;
    }
    if (c.state == TouchContact::kUp) {
        c.confident = trusted_[c.id];
        stored_.erase(stored);
        trusted_.erase(c.id);
        return;
    }
    if (trusted_[c.id]) {
        c.confident = true;
        return;
    }
    if (c.width >= 0.0f && c.height >= 0.0f && (c.width < 5.0f || c.height < 5.0f))
        return;
    TouchContact& s = stored->second;
    if (c.time - s.time < 0.04) {
        // A jump restarts the hold.
        if (std::max(std::fabs(c.physicalX - s.physicalX), std::fabs(c.physicalY - s.physicalY)) >
            5.0f)
            s.time = c.time;
        return;
    }
    trusted_[c.id] = own;
    c.confident = own;
}
