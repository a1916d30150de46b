#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Face/face intersections that are straight lines: two planar faces, and
/// two cylindrical faces with parallel axes. A line is cut into pieces by
/// the boundary points the engine found on the face pair (each piece runs
/// from a point where the line enters the common region of both faces to
/// the next point where it leaves it) and every piece becomes a twin pair
/// of trimming edges held by two `AG_TEDL` records, appended to the ends of
/// face A's and face B's rings (see agTedl.h).
///
/// A piece's face A edge owns the straight 3-D curve on [0, |PQ|] and A's
/// parameter curve on the same interval (exact: a straight (u, v) segment,
/// or the rational quadratic of agPlnquadPcurve.h on a planar bilinear
/// quad); face B's edge owns B's parameter curve and is the twin. Their
/// tolerances are the larger end deviation of the surface at the end's
/// (u, v) from the end's point (0 below 10 epsilon, at least the point
/// tolerance above it).
/// Threads: one thread at a time.

/// The face pair's boundary point record under its intersection name: idA
/// the vertex id, idB a second id, point, dir the unit tangent of the
/// intersection curve, codeA the sense (negative where the curve enters
/// the common region of both faces, positive where it leaves it), codeB the
/// tangency code, uvA and uvB the point's (u, v) on each face's surface.
using AG_FFX_BPOINT = AG_FFX_POINT;

/// The common line of two planes: 0 with the unit direction nB x nA and a
/// point on both planes; -1 for parallel planes (the point is then oA).
int ag_ffx_plane_plane_line(const double* oA, const double* nA, const double* oB, const double* nB,
                            double* d, double* L0);

/// Two planar faces (analytic type 1 or 21): their line's pieces with
/// continuity 0 and side codes 1/-1 (A) and -1/1 (B), tolerance tol. The
/// rings are appended to. Always 1 (the pair counts as handled).
int ag_ffx_plane_plane(AG_FFX_PAIR* pair, double tol, AG_TEDL** nteA, AG_TEDL** nteB);

/// Two cylindrical faces. Clears both ring heads first. Parallel axes
/// touching along a line give one tangent line (continuity 1, side codes
/// +-2 by the faces' sides and radii); parallel axes cutting each other
/// give two transversal lines. Returns 0 only for crossing axes (the
/// general method must run), else 1 with or without pieces.
int ag_ffx_cylinder_cylinder(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB, int* status);

/// Every piece of the line L0 + t d (d a unit vector) between an entering
/// boundary point and the nearest leaving point beyond it along d.
void ag_ffx_line_pieces(AG_FFX_PAIR* pair, const double* L0, const double* d, double tol,
                        double cosBound, int gcon, int lhsA, int rhsA, int lhsB, int rhsB,
                        AG_TEDL** nteA, AG_TEDL** nteB);

/// 1 when the boundary point lies on the line within tol (scaled by its
/// distance from L0 beyond 1) and its tangent runs along d within the
/// cosine bound; *t its parameter along the line.
int ag_ffx_bpoint_on_line(const AG_FFX_BPOINT* P, const double* L0, const double* d, double tol,
                          double cosBound, double* t);

/// The leaving point on the line nearest beyond P (by more than the point
/// tolerance), the first found of equals; null when none.
AG_FFX_BPOINT* ag_ffx_bpoint_line_end(AG_FFX_PAIR* pair, const AG_FFX_BPOINT* P, const double* L0,
                                      const double* d, double tol, double cosBound);

/// One piece from P to Q appended to both rings; nothing when the ends
/// coincide within the point tolerance or a curve cannot be built.
void ag_ffx_line_piece_build(const AG_FFX_BPOINT* P, const AG_FFX_BPOINT* Q, int gcon, int lhsA,
                             int rhsA, int lhsB, int rhsB, AG_FFX_PAIR* pair, AG_TEDL** nteA,
                             AG_TEDL** nteB);
