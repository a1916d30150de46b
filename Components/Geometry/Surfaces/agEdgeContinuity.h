#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Which way a boundary loop runs in its surface's parameter plane (by
/// the first crossing of a probe line through its box), and how smoothly
/// the faces on both sides of a trimming edge meet (the continuity class
/// gcon: -2 a cut within one face, -1 not computed, 0 a crease, 1
/// tangent-continuous). Threads: one thread at a time.

/// 0 counter-clockwise, 1 clockwise, -1 no crossing found, -2 null
/// boundary; 1 with *err set (status 7760 through the status hook) when
/// no probe decides. err may be null.
int ag_boundary_orientation_probe(AG_BOUNDARY* b, int* err);
/// The loop's type from the way it runs: 0 outer (counter-clockwise), 1
/// inner. The sign of its enclosed area decides; a loop whose area falls
/// below the area tolerance (a small loop, a sliver, lobes that cancel) is
/// typed by the probe line's first crossing. -1 when neither decides (no
/// loop, or the probe fails).
int ag_boundary_classify(AG_BOUNDARY* b);
/// gcon of the edge, computed when it is -1.
int ag_tedge_gcon(AG_TEDGE* te, int* err);
/// Computes the class from the surface normals at both ends and the middle
/// of the edge, stores it in the edge and its twin and returns it.
int ag_tedge_gcon_compute(AG_TEDGE* te, int* err);
/// Fills the kernel's service entries of this file.
void ag_edge_continuity_register_services();
