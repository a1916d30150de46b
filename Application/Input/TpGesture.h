#pragma once

#include "Application/Input/TouchContact.h"

/// A gesture recogniser fed one contact at a time by its recogniser set.
/// Threads: the set's worker, except `reset`, which a suspension runs on the
/// UI thread while the worker is kept out.
class TpGesture {
public:
    /// Feeds one contact; true claims the contact stream for this gesture.
    virtual bool onContact(const TouchContact& contact) = 0;
    /// Abandons whatever the gesture was recognising.
    virtual void reset() = 0;
    virtual ~TpGesture() = default;
};
