#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The trimming edge `AG_TEDGE` (class 25, a one-parameter object): one
/// edge of a face's boundary loop, a parameter-space curve with the 3-D
/// curve it maps to (its own, or its twin's on the neighbouring face). It
/// evaluates, measures and projects through the 3-D curve, in the
/// parameter of its parameter-space curve (the 3-D curve's reversed when
/// `revedge` is 1). Boundaries own their trimming edges.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_tedge_register(AG_CLASS_RECORD** table);
