#pragma once

#include "Components/Base/Utility/ktString.h"

/// What the progress dialog reads from the job it waits for: how far it is,
/// whether it has ended, whether the user may still cancel it, its title,
/// and the user's cancel request. Jobs running on another thread answer
/// from state that both threads may touch safely.
/// Threads: the dialog calls it on the UI thread.
class TpProgressSource {
public:
    virtual ~TpProgressSource() = default;
    /// The fraction done, 0..1.
    virtual float progressValue() const = 0;
    virtual bool isDone() const = 0;
    virtual bool isCancellable() const = 0;
    /// An untranslated key ("Saving...").
    virtual ktString::IString title() const = 0;
    virtual void cancel() = 0;
};
