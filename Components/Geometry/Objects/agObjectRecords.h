#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// Plain records of the object classes that the kernel does not know:
/// intersection results and plates. Each begins with its class identifier,
/// like every object of the library.
/// Threads: one thread at a time.

/// Curve/curve intersection result (class 14): the two curves intersected
/// (not owned) and a closed ring of data points (owned). eps is -1 until an
/// intersection sets it.
struct AG_XCC_HEADER {
    int id;
    double eps;
    void* crvA;
    void* crvB;
    AG_CCXD* ccxd0;
};

/// One boundary loop of a plate, in plate coordinates: n segments of types
/// 1 (line: one point, its start) and 2 (circular arc: its start and the
/// centre of its circle); the last segment ends at the first point. A last
/// type of 0 leaves the loop open, its final point stored after the others.
/// points holds two doubles per point.
struct AG_PLATE_BOUNDARY {
    int n;
    unsigned char* types;
    double* points;
};

/// Flat plate (class 32): a frame (origin P00 and points P10, P01 on two
/// orthogonal axes), a thickness, an accumulated offset along the normal,
/// boundary loops (entry 0 the outer one) and an optional exact
/// representation. Owns its boundaries and its representation.
struct AG_PLATE {
    int id;
    double P00[3];
    double P10[3];
    double P01[3];
    double shift;
    double thickness;
    int boundary_count;
    AG_PLATE_BOUNDARY** boundary;
    void* nurbs_representation;
};

/// Link of a surface list: the neighbours and the element it owns.
struct AG_SRFS {
    AG_SRFS* next;
    AG_SRFS* prev;
    void* ob;
};

/// Surface list (class 21): n links chained from srfs0 (null-terminated at
/// both ends), and a current link.
struct AG_SRFS_LIST {
    int id;
    int n;
    AG_SRFS* srfs0;
    AG_SRFS* srfs;
};

namespace ktAG {
class agCompactSpline;
class agCompactSurface;
} // namespace ktAG

/// Holder of a compact spline (class 35): the compact object, owned (null
/// in an empty holder), and a kept box of the spline's dimension.
struct AG_COMPACT_SPLINE {
    int id;
    ktAG::agCompactSpline* spline;
    AG_BOX* box;
};

/// Holder of a compact surface (class 34), built like the spline holder.
struct AG_COMPACT_SURFACE {
    int id;
    ktAG::agCompactSurface* surface;
    AG_BOX* box;
};

/// Curve/surface intersection data point: the curve parameter, the surface
/// parameters, the two points and their distance, and the flags of the
/// intersection algorithm.
struct AG_XCSD {
    AG_XCSD* next;
    AG_XCSD* prev;
    double t;
    double uv[2];
    double C[3];
    double S[3];
    double dist;
    int at_t_knot;
    int at_u_knot;
    int at_v_knot;
    int md_C_to_su;
    int md_C_to_sv;
    int md_S_to_C;
    int parallel;
    int from;
    int to;
};

/// Curve/surface intersection result (class 22): the intersected curve and
/// surface (referenced) and the ring of data points (owned).
struct AG_XCS_HEADER {
    int id;
    double eps;
    void* crv;
    void* srf;
    AG_XCSD* xcsd0;
};

/// Surface/surface intersection curves (class 23): the two surfaces
/// (referenced), the curves, the isolated points and the overlap
/// boundaries (owned).
struct AG_XSS_3D_HEADER {
    int id;
    void* srfA;
    void* srfB;
    double ftol;
    AG_CRVS_LIST* x_crvs;
    void* x_pts;
    AG_CRVS_LIST* x_crvs_ov;
};

/// A new trimming edge of a face/face intersection, in a ring: its end
/// vertices and where they lie, the new edge (owned), tangency and side
/// flags, and the existing edges its ends fall on with their parameters.
struct AG_TEDL {
    AG_TEDL* next;
    AG_TEDL* prev;
    int V_id0;
    int V_id1;
    int eonf0;
    int eonf1;
    AG_TEDGE* te;
    int ff_tan0;
    int ff_tan1;
    int lhs;
    int rhs;
    AG_TEDGE* ote0;
    double t0;
    AG_TEDGE* ote1;
    double t1;
};

/// Triangular Bezier patch (class 19) over the parameter triangle u, v >= 0,
/// u + v <= 1. With w = 1 - u - v, the control point of the term
/// n!/(i! j! l!) u^i v^j w^l (i + j + l = degree) lies at row r = i + j,
/// position j, index r(r + 1)/2 + j; each point takes dim + rat doubles,
/// the last one its weight (the others multiplied by it) when rat is set.
/// The box is not computed while box_min[0] > box_max[0]. Owns P.
struct AG_TRIBEZIER {
    int id;
    double* P;
    double box_min[3];
    double box_max[3];
    unsigned degree : 8;
    unsigned dim : 4;
    unsigned rat : 1;
    unsigned spare : 3;
    unsigned char type;
};
