#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The surface-point array `AG_SP_ARRAY` (class 10): a grid of nu columns
/// by nv rows of points of dim coordinates with a kept box. Its grids are
/// made and freed by the surface algorithms' grid entries of the kernel's
/// service table; without them an array cannot be read or copied.
/// Threads: one thread at a time; the transforms keep no shared state.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_sp_array_register(AG_CLASS_RECORD** table);
