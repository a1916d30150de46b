#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Parameter-interval trees over one span of a B-spline: every node holds an
/// interval and a capsule (a segment with a radius) bounding the span's
/// piece over it, plus a bend measure telling how straight the piece is.
/// Nodes are reference counted; a node is freed only when no pair and no
/// parent refers to it. Capsules hold up to three coordinates.
/// Threads: one thread at a time.

struct AG_PTREE_CAPSULE {
    double p[3];   ///< start of the axis segment
    double dir[3]; ///< unit direction of the axis
    double len;    ///< length of the axis segment
    double rad;    ///< every control point lies within rad of the axis line
    double bend;   ///< 0 straight; squared sine of the steepest leg; 3 not monotone
};

struct AG_PTREE_NODE {
    double t0;
    double t1;
    int refs;
    AG_PTREE_NODE* parent;
    AG_PTREE_NODE* child0;
    AG_PTREE_NODE* child1;
    AG_PTREE_CAPSULE* capsule;
};

AG_PTREE_NODE* ag_ptree_node_new(double t0, double t1, int refs, AG_PTREE_NODE* parent,
                                 const AG_PTREE_CAPSULE* src, int dim);
int ag_ptree_free(AG_PTREE_NODE** node);
void ag_ptree_split(AG_PTREE_NODE* node, AG_SPLINE* bs, int* err);
/// Capsules of the n consecutive pieces [t_i, t_(i+1)] of a one-span spline.
void ag_spline_capsules(AG_SPLINE* bs, int n, const double* t, AG_PTREE_CAPSULE** caps, int* err);
void ag_ptree_payload_build(AG_SPLINE* bs, int n, const double* t, AG_PTREE_CAPSULE** caps,
                            int* err);

AG_PTREE_CAPSULE* ag_capsule_new();
void ag_capsule_free(AG_PTREE_CAPSULE** cap);
AG_PTREE_CAPSULE* ag_capsule_copy(const AG_PTREE_CAPSULE* src, AG_PTREE_CAPSULE* dst, int dim);
int ag_capsule_contains(const AG_PTREE_CAPSULE* cap, const double* P, double x, int dim);
int ag_ptree_capsule_test(const AG_PTREE_CAPSULE* cap, const double* P, double x, int dim);
double ag_capsule_gap(const AG_PTREE_CAPSULE* a, const AG_PTREE_CAPSULE* b, int dim);
