#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstdint>

/// Records of the surface/surface intersection engine kept in circular,
/// doubly linked rings: the result header, point segments, curve segments,
/// reference points and common-normal points with their holder (and the
/// decision whether a surface pair is searched for common normals). A
/// constructor given a ring member links the new record in front of it (at
/// the end when the member is the head); without one the record forms a
/// ring of its own. Null records and rings are accepted and do nothing.
/// Threads: one thread at a time.

struct AG_PSEG {
    AG_PSEG* next;
    AG_PSEG* prev;
    void* ssxd0; ///< first intersection point of the segment's loop
    void* ssxd1; ///< its last point
    int i0;
    int i1;
    void* p0;
    void* p1;
    /// Side codes of the segment's curve on A and B, from its first point
    /// that is not a tangential start or end.
    int lhsA;
    int rhsA;
    int lhsB;
    int rhsB;
};

struct AG_CSEG {
    AG_CSEG* next;
    AG_CSEG* prev;
    int V_id0;
    int V_id1;
    AG_CURVE* crv;
    AG_CURVE* pcrvA;
    AG_CURVE* pcrvB;
    int32_t tan0;
    int32_t tan1;
    int32_t lhsA;
    int32_t rhsA;
    int32_t lhsB;
    int32_t rhsB;
};

struct AG_XPT {
    AG_XPT* next;
    AG_XPT* prev;
    int V_id;
    double Va[3];
    double Vb[3];
    double pVa[2];
    double pVb[2];
    double dist;
    int ptype;
};

struct AG_CNORM {
    AG_CNORM* next;
    AG_CNORM* prev;
    int type;
    int V_id;
    double Va[3];
    double Vb[3];
    double Na[3];
    double Nb[3];
    double pVa[2];
    double pVb[2];
    double uva[2];
    double uvb[2];
    AG_BOX* uvboxa;
    AG_BOX* uvboxb;
    int samedir; ///< 1 when Na . Nb > 0
    double dist; ///< (Vb - Va) . Na
};

/// state: -1 not searched for common normals, 0 searched, 1 points found.
struct AG_CNORM_HOLDER {
    int state;
    AG_CNORM* ring;
};

/// An intersection point's data on one of the two surfaces.
struct AG_SSX_SIDE {
    AG_SNODE* patch; ///< lower-left node of the bispan holding the point, or null
    double pV[2];    ///< (u, v)
    double dpV[2];   ///< unit parameter-plane direction following dV
    int sing;        ///< non-zero on a collapsed side
    int udir;
    int vdir;
    int pc_on_s; ///< 0, or +-1 / +-2 along an iso-line in u / v
    int lhs;
    int rhs;
};

struct AG_SSX_SPAB;

/// Intersection point of the engine ("ssxd").
struct AG_SSX_POINT {
    AG_SSX_POINT* next;
    AG_SSX_POINT* prev;
    AG_SSX_SPAB* pair; ///< span pair it has been placed in, or null
    int V_id;
    int ss_tan;
    int s_e_i; ///< start/end indicator
    double V[3];
    double dV[3];
    int m_seg;
    AG_SSX_SIDE sideA;
    AG_SSX_SIDE sideB;
};

/// Contact of a bispan edge that does not seed a curve (corner, side or
/// tangential contact), recorded in every span pair holding it.
struct AG_INACTIVE_PT {
    AG_INACTIVE_PT* next;
    AG_INACTIVE_PT* prev;
    AG_SSX_SPAB* owner;
    int V_id;
    double Va[3];
    double Vb[3];
    double pVa[2];
    double pVb[2];
    double dist;
    int cornerA;
    int edgeA;
    int cornerB;
    int edgeB;
    int singA;
    int singB;
    int type;
};

struct AG_SSX_SPANA;

/// A bispan of surface B paired with the bispan of surface A of its owner:
/// the pair's intersection points, common-normal points and inactive points,
/// and two further point rings of the engine.
struct AG_SSX_SPAB {
    AG_SSX_SPAB* next;
    AG_SSX_SPAB* prev;
    AG_SSX_SPANA* owner;
    AG_SNODE* bispanB;
    AG_SSX_POINT* points;
    AG_CNORM* cnorms;
    AG_INACTIVE_PT* inactive;
    AG_SSX_POINT* pointsA;
    AG_SSX_POINT* pointsB;
};

struct AG_SSX_WORK;

/// Node record of the engine: a bispan of surface A with its span pairs.
struct AG_SSX_SPANA {
    AG_SSX_SPANA* next;
    AG_SSX_SPANA* prev;
    AG_SSX_WORK* owner;
    AG_SNODE* bispanA;
    AG_SSX_SPAB* pairs;
};

/// A point against a curve: the nearer end (at_knot) and the foot of the
/// perpendicular (perp), each with parameter, point and distance.
struct AG_POINT_ON_CURVE {
    int at_knot;
    double s;
    double S[3];
    double dS;
    int perp;
    double t;
    double T[3];
    double dT;
};

/// A point against a patch: its u side, its v side and the patch itself;
/// a part whose flag is 0 is not valid.
struct AG_POINT_ON_SURFACE {
    int uflag;
    double u;
    AG_POINT_ON_CURVE uside;
    int vflag;
    double v;
    AG_POINT_ON_CURVE vside;
    int sflag;
    double uv[2];
    double S[3];
    double dist;
};

/// Curve/curve intersection data point ("ccxd"); s and A belong to the
/// first curve. Rings of these records (and of AG_XPT, which has the same
/// size) are freed by ag_xpt_ring_free.
struct AG_CCXD {
    AG_CCXD* next;
    AG_CCXD* prev;
    double s;
    double t;
    double A[3];
    double B[3];
    double dist;
    int at_s_knot;
    int at_t_knot;
    int md_A_to_B;
    int md_B_to_A;
    int parallel;
    int from;
    int to;
};

/// Record of the three upper levels of the vertex/edge cache (keyed by a u
/// knot of A, a v knot of A, a u knot of B); each owns the sorted ring of
/// the next level through `child`.
struct AG_VE_NODE {
    void* owner;
    AG_VE_NODE* prev;
    AG_VE_NODE* next;
    double* knot;
    void* child; ///< first record of the next level (AG_VE_NODE, or AG_VE_VB under a UB)
};
using AG_VE_UA = AG_VE_NODE;
using AG_VE_VA = AG_VE_NODE;
using AG_VE_UB = AG_VE_NODE;

/// Leaf of the vertex/edge cache (keyed by a v knot of B) with the results
/// it owns; `state` holds one 2-bit computed flag per result.
struct AG_VE_VB {
    AG_VE_NODE* owner;
    AG_VE_VB* prev;
    AG_VE_VB* next;
    double* knot;
    int state;
    AG_POINT_ON_SURFACE* VAonSB;
    AG_POINT_ON_SURFACE* VBonSA;
    AG_POINT_ON_CURVE* VAonEB[2];
    AG_POINT_ON_CURVE* VBonEA[2];
    AG_CCXD* EAxEB[2][2];
    AG_CCXD* EBxEA[2][2];
};

/// The vertex/edge cache: the ring of UA records and the current leaf
/// (not owned).
struct AG_VE_DATA {
    AG_VE_NODE* ua;
    AG_VE_VB* leaf;
};

/// Working record of one surface/surface intersection run.
struct AG_SSX_WORK {
    void* srfA;
    void* srfB;
    double eps;
    double ftol;
    AG_SSX_SPANA* spans; ///< node ring
    void* treeA;         ///< parameter-rectangle trees, freed through the services
    void* treeB;
    AG_VE_DATA* ve;
    AG_CNORM_HOLDER* holder;
    AG_SSX_POINT* points; ///< intersection points not yet placed in a span pair
};

AG_XSS_HEADER* ag_xss_header_new(void* srfA, void* srfB, double eps, double ftol, AG_PSEG* pseg0,
                                 AG_CSEG* cseg0, AG_XPT* refpt0);
void ag_xss_header_clear(AG_XSS_HEADER* header);
void ag_xss_header_free(AG_XSS_HEADER** header);

AG_PSEG* ag_pseg_new(AG_PSEG* member, void* ssxd0, void* ssxd1, int i0, int i1, void* p0, void* p1);
void ag_pseg_free(AG_PSEG** seg);
void ag_pseg_ring_free(AG_PSEG** ring);

AG_CSEG* ag_cseg_new(AG_CSEG* member, int V_id0, int V_id1, AG_CURVE* crv, AG_CURVE* pcrvA,
                     AG_CURVE* pcrvB, int32_t tan0, int32_t tan1, int32_t lhsA, int32_t rhsA,
                     int32_t lhsB, int32_t rhsB);
void ag_cseg_free(AG_CSEG** seg);
void ag_cseg_ring_free(AG_CSEG** ring);

AG_XPT* ag_xpt_new(AG_XPT* member, int V_id, const double* Va, const double* Vb, const double* pVa,
                   const double* pVb, double dist, int ptype);
void ag_xpt_free(AG_XPT** pt);
void ag_xpt_list_free(AG_XPT** ring);

AG_CNORM* ag_cnorm_new(AG_CNORM* member, int type, int V_id, const double* Va, const double* Vb,
                       const double* Na, const double* Nb, const double* pVa, const double* pVb,
                       const double* uva, const double* uvb);
AG_CNORM* ag_cnorm_new_empty(AG_CNORM* next, AG_CNORM* prev);
AG_CNORM* ag_cnorm_append(AG_CNORM_HOLDER* holder);
AG_CNORM* ag_cnorm_append_to(AG_CNORM** ring);
void ag_cnorm_copy(AG_CNORM* from, AG_CNORM* to);
void ag_cnorm_ring_free(AG_CNORM** ring);
/// Creates the work record's common-normal holder when it has none, with
/// the state telling whether the surface pair is searched for common normals.
void ag_cnorm_holder_init(AG_SSX_WORK* work);
inline void ag_global_cnorms_init(AG_SSX_WORK* work) {
    ag_cnorm_holder_init(work);
}
void ag_cnorm_holder_free(AG_CNORM_HOLDER** holder);
/// Creates a common-normal point's missing parameter boxes, each collapsed
/// onto pVa (pVb).
void ag_cnorm_boxes_init(AG_CNORM* cn);

/// Ring destructors of the engine's records; the pointer ends null.
void ag_ssx_point_ring_free(AG_SSX_POINT** ring);
void ag_pt_ring_free_a(AG_SSX_POINT** ring);
void ag_pt_ring_free_b(AG_SSX_POINT** ring);
void ag_inactive_ring_free(AG_INACTIVE_PT** ring);
/// Every span pair with its five rings.
void ag_span_pair_ring_free(AG_SSX_SPAB** ring);
/// Every node record with its span-pair ring.
void ag_node_ring_free(AG_SSX_SPANA** ring);
/// A ring of curve/curve data points (or of reference points).
void ag_xpt_ring_free(AG_CCXD** ring);
void ag_xpt_ring_free(AG_XPT** ring);
/// The whole vertex/edge cache with every result it holds, then the holder.
void ag_ve_free(AG_VE_DATA** ve);
inline void ag_ve_data_free(AG_VE_DATA** ve) {
    ag_ve_free(ve);
}
/// Frees what the work record owns (node ring, both trees, the vertex/edge
/// cache, the unplaced points and the common-normal holder); the fields
/// end null and the record itself stays with its owner.
void ag_ssx_work_free(AG_SSX_WORK* work);
inline void ag_ssx_data_free(AG_SSX_WORK* work) {
    ag_ssx_work_free(work);
}
