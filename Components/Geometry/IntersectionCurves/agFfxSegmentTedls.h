#pragma once

#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agXss.h"

struct AG_PATCH_FORMS;

/// New trimming edges of a face pair from the traced segments of the
/// surface/surface engine: each segment (a ring of traced points, every
/// point knowing its patch of A and of B) becomes one `AG_TEDL` pair, the
/// A record owning the 3-D curve and A's parameter curve, the B record
/// B's parameter curve in the twin edge. A segment is cut into runs of
/// points lying on one patch pair; each run is fitted on the faces'
/// surfaces (failing that, on its two patches alone) and the runs' pairs
/// are joined end to end.
/// Threads: one thread at a time; the surfaces' form flags change while a
/// conversion runs.

/// Every segment of the header's ring (fitted within the header's
/// tolerance) into the rings *ringA and *ringB (cleared first), which are
/// normalised when anything was made. Periodic surfaces are treated as
/// closed meanwhile and are periodic again on return. A set *err (the
/// engine's services) ends the conversion with what was made. Answers the
/// number of pairs made.
int ag_ffx_tedls_from_segments(AG_FACE* faceA, AG_FACE* faceB, AG_SSX_WORK* ssx,
                               AG_XSS_HEADER* header, AG_TEDL** ringA, AG_TEDL** ringB, int* err);

/// One segment into one pair (*ringA, *ringB, each a lone record): 1, or
/// 0 with both null when the segment has fewer than two points or a run's
/// curves cannot be built. A lone point between built runs lies on no
/// curve and is passed over.
int ag_ffx_tedls_from_segment(AG_SSX_WORK* ssx, AG_FACE* faceA, AG_FACE* faceB, AG_PSEG* seg,
                              double x, AG_TEDL** ringA, AG_TEDL** ringB);

/// The run first..last (on the patches held by formsA and formsB) as one
/// new record for each face: A's side codes 1 and -1, B's -1 and 1, the
/// ends' vertex ids and tangency codes from first and last. 1, or 0 with
/// both null when the curves cannot be built.
int ag_ffx_tedl_pair_from_run(AG_FACE* faceB, AG_PATCH_FORMS* formsA, AG_PATCH_FORMS* formsB,
                              AG_SSX_POINT* first, double x, AG_TEDL** newA, AG_TEDL** newB,
                              AG_FACE* faceA, AG_SSX_POINT* last);
