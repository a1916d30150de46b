#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The few trimming-edge evaluations the boundary crossing code needs: the
/// 3-D point of an edge at a parameter of its 3-D curve with the matching
/// (u, v) on its own face and on the face across it, and the refinement of
/// a common point of two edges.
/// Threads: one thread at a time; evaluation moves the curves' and
/// surfaces' current nodes.

/// Marker of a coordinate or parameter not computed.
inline constexpr double AG_EFX_UNSET = 1e11;

/// Evaluates the edge's 3-D curve (its own, else its twin's) at t from the
/// side given (negative: from the left) into P, and finds the (u, v) of P
/// on the edge's face (uvA) and on the twin's face (uvT) as the
/// trimming-edge evaluation matches them (agTedgeEval.h), else by
/// projection started from the parameter-space curves where they reach t. The pedge
/// parameters go to pA and pT. Outputs may be null; an output that has no
/// face gets AG_EFX_UNSET. 0 on success; 1 (no curve or evaluation
/// failed), 2 (own face), 3 (twin face) with the status word set.
int ag_tedge_eval_uv(double t, int side, AG_TEDGE* tedge, double* P, double* uvA, double* uvT,
                     double* pA, double* pT, int* status);

/// Refines the common point of two edges' 3-D curves from (tA, tB): the
/// trimming edges' closest points (agTedgeClosest.h) when they meet, else
/// Gauss-Newton on the squared distance, staying inside both domains;
/// the points on both go to pA, pB. 0 on success, 1 with the status word
/// set when a curve is missing or cannot be evaluated.
int ag_edge_edge_point_refine(AG_TEDGE* tedgeA, AG_TEDGE* tedgeB, double* tA, double* tB,
                              double* pA, double* pB, int* status);
