#pragma once

#include "Application/Guides/IRulerManipulator.h"

/// A handle of the symmetry guide: a guide handle that is shown and hidden
/// and hit, never dragged.
/// Ownership: the symmetry tool owns its handle while it is shown.
/// Threads: UI thread.
class ISymmetryManipulator : public virtual IRulerManipulator {};
