#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The holders of the kernel's compact splines (`AG_COMPACT_SPLINE`, class
/// 35, a one-parameter object) and compact surfaces (`AG_COMPACT_SURFACE`,
/// class 34, a two-parameter object): stream input and output, evaluation,
/// domain, box and point projection of compact objects through the generic
/// operations. What the compact form does not do itself is done on a node
/// form made from it for the moment (`AG_SPLINE` or `AG_SURFACE`). Holders
/// are not comparable and refuse transforms: a compact object changes only
/// through its own interface.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_compact_spline_register(AG_CLASS_RECORD** table);
AG_CLASS_RECORD** ag_compact_surface_register(AG_CLASS_RECORD** table);

/// The object when it is a holder of that kind, else null.
AG_COMPACT_SPLINE* ag_compact_spline_cast(void* ob);
AG_COMPACT_SURFACE* ag_compact_surface_cast(void* ob);
/// The held compact object of a holder of that kind, else null.
ktAG::agCompactSpline* ag_compact_spline_of(void* ob);
ktAG::agCompactSurface* ag_compact_surface_of(void* ob);
