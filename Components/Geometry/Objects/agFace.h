#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The trimmed face `AG_FACE` (class 27, a two-parameter object): a region
/// of its surface bounded by a ring of boundary loops, the outer one first.
/// It owns its surface, its boundaries and its attributes, and evaluates,
/// measures and draws through the surface; its domain is the parameter box
/// of its outer loop. The stream record keeps the twin links between the
/// face's own trimming edges.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_face_register(AG_CLASS_RECORD** table);
