#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agXss.h"

/// Services of merging a face pair's boundary points into the traced
/// segments of its intersection: a boundary point as a traced point, where
/// a cubic piece crosses a plane, whether a (u, v) pair lies inside both
/// faces, and which side of a surface's parameter rectangle a boundary
/// point lies nearest along its direction.
///
/// Boundary points are the pair's AG_FFX_POINT records: `idA` the vertex
/// id, `codeA` the sense, `codeB` the tangency code, `dir` the tangent,
/// (u, v) and (du, dv) on each face's surface.
/// Threads: one thread at a time.

/// A new traced point (a ring of its own) from boundary point bp: vertex id
/// and tangency code copied; with s = 1 when the faces' normal flips agree
/// and -1 otherwise, kind s x sense, direction s x tangent, (du, dv) on
/// each surface s x the point's; point and (u, v) copied, each side's patch
/// the one holding its (u, v). Null when a surface cannot be located.
AG_SSX_POINT* ag_ssx_point_from_bpoint(AG_FACE* faceA, AG_FACE* faceB, const AG_FFX_POINT* bp);

/// The crossings of the cubic Bezier piece with control points P (four
/// points, 12 doubles) with the plane through O with normal n: each root in
/// [0, 1] of the signed distances' Bernstein cubic evaluated into out
/// (three doubles per root, at most 3). Their number.
int ag_bez3_plane_points(const double* n, const double* O, const double* P, double* out);

/// Codes of uvA on face A and uvB on face B (point tolerance): 1 inside, -1
/// on the boundary, 0 outside; 1 when both are inside, else 0.
int ag_ffx_uv_pair_inside(int* codes, AG_FACE* faceA, AG_FACE* faceB, const double* uvA,
                          const double* uvB);

/// The side (0 v min, 1 u max, 2 v max, 3 u min) of the surface of face A
/// (side 0) or B (side 1) that boundary point bp lies nearest across its
/// direction: running along u (|du| > 0.5) the nearer v side, else the
/// nearer u side. -1 for a surface without a domain.
int ag_ffx_bpoint_domain_side(AG_FACE* faceA, AG_FACE* faceB, int side, const AG_FFX_POINT* bp);

/// The next run of segment seg inside both faces, searched from *start
/// (null: the segment's first point) to the segment's last point: its
/// start the first point of kind -3, or of kind -2 with a tangency code and
/// its (u, v) pair inside both faces; its end the first later point of
/// kind 3, or of kind 2 on the same condition. 1 with *runStart and *runEnd
/// and *start the point after the run's end (null when the run ends at the
/// segment's last point); 0 when no run is left (*start null).
int ag_ssx_next_inside_run(AG_FACE* faceA, AG_FACE* faceB, AG_PSEG* seg, AG_SSX_POINT** start,
                           AG_SSX_POINT** runStart, AG_SSX_POINT** runEnd, int* err);

/// 1 when segment seg lies inside both faces: decided by its point n / 2
/// of n (n > 2), or for two points by the intersection point in the middle
/// of the piece between them. 0 otherwise, also when that point cannot be
/// found.
int ag_ssx_segment_inside(AG_PSEG* seg, AG_FACE* faceA, AG_FACE* faceB, int* err);

/// Cuts every segment of the header down to its runs inside both faces (a
/// closed loop first turned to begin at its first entering crossing); a
/// segment that crosses no face boundary is kept whole when it lies
/// inside both faces, else dropped. 1, or 0 on error (the header's
/// segments then are those it had, or the runs cut so far).
int ag_ssx_segments_trim(AG_FACE* faceA, AG_FACE* faceB, AG_XSS_HEADER* header, int* err);

/// The point of the header's segments a new crossing N stands for: 1 with
/// the first point of kind -2..2 of N's sign, 0 without one but with a
/// point of kind +-3 of the opposite sign: -1 with that; each in N's
/// direction (dot above 0.99999) within the point tolerance. 0 (both out
/// null) when none does.
int ag_ssx_find_matching_point(AG_XSS_HEADER* header, const AG_SSX_POINT* N, AG_PSEG** seg,
                               AG_SSX_POINT** point);
/// The point of N's sign nearest N in N's direction (dot above 0.999),
/// closer than 1: 1 with it, 0 without.
int ag_ssx_find_nearest_point(AG_XSS_HEADER* header, const AG_SSX_POINT* N, AG_PSEG** seg,
                              AG_SSX_POINT** point);

/// Merges the new crossing *point (a lone traced point, taken) into the
/// header's segments: a matching point becomes the crossing, a crossing
/// of the other sense gets N beside it, else N goes in where a segment's
/// piece crosses N's normal plane within the piece's accuracy (at least
/// x), else the nearest point in its direction becomes the crossing. 1
/// when merged, 0 when N matches nothing (N is then freed); *point ends
/// null either way. ssx gives the two surfaces.
int ag_ssx_insert_bpoint(AG_XSS_HEADER* header, AG_SSX_WORK* ssx, AG_SSX_POINT** point, double x,
                         int* err);

/// Puts every boundary point of the face pair into the header's segments
/// (ag_ssx_insert_bpoint; one that meets nothing is left out) and cuts
/// the segments down to their runs inside both faces. A segment left that
/// runs along a side of a surface's parameter rectangle is then put on the
/// side its starting boundary point lies nearest, when that side is of the
/// same direction (the other copy of a closed surface's seam, or the same
/// side exactly). 0 when done, 3 when the cutting failed, a segment's
/// parameters could not be read or *err was set.
int ag_ffx_merge_boundary_points(AG_FFX_PAIR* pair, AG_XSS_HEADER* header, AG_SSX_WORK* ssx,
                                 double x, int* err);
