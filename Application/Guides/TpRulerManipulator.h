#pragma once

#include "Application/Guides/IRulerManipulatorHandler.h"
#include "Application/Guides/TpGuideManipulator.h"

/// A handle of the ruler: the common handle that also knows the ruler's
/// own operations.
/// Ownership: owned by the ruler while it is shown. Threads: UI thread.
class TpRulerManipulator : public TpGuideManipulator {
public:
    explicit TpRulerManipulator(IRulerManipulatorHandler* handler)
        : TpGuideManipulator(handler), handler_(handler) {}

protected:
    IRulerManipulatorHandler* handler_;
};
