#pragma once

#include "Application/Guides/ISymmetryManipulator.h"
#include "Application/Guides/TpGuideManipulator.h"

/// The symmetry guide's handle: the common handle whose showing and hiding
/// always redraw it, and which ignores drags and double taps.
/// Ownership: owned by the symmetry tool; the host is not owned.
/// Threads: UI thread.
class TpSymmetryManipulator : public TpGuideManipulator, public ISymmetryManipulator {
public:
    using TpGuideManipulator::TpGuideManipulator;
    void show() override;
    void hide() override;
};

/// The close handle in the lower right corner of the canvas window: a press
/// on it switches symmetric drawing off.
class TpSymmetryCloseManipulator : public TpSymmetryManipulator {
public:
    explicit TpSymmetryCloseManipulator(IGuideHandleHost* host);
    ktString::IString normalImageName() const override;
    ktString::IString hoverImageName() const override;
    ktString::IString pressedImageName() const override;
};
