#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The boundary loop `AG_BOUNDARY` (class 26): a closed ring of trimming
/// edges, owned, in a face's parameter plane; the outer loop of a face runs
/// counter-clockwise, holes clockwise. Its box is the 2-D parameter box.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_boundary_register(AG_CLASS_RECORD** table);

/// The loop's orientation in the parameter plane from the signed shoelace
/// sum of its parameter curves sampled twice per span: 1 counter-clockwise,
/// -1 clockwise, 0 when the sum is within 1e-10 of zero or cannot be made.
int ag_boundary_orientation(AG_BOUNDARY* b);
