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

/// The leading fields of the engine's surface-pair record.
struct AG_SRF_PAIR {
    void* srfA;
    void* srfB;
    AG_CNORM_HOLDER* holder;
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
void ag_cnorm_holder_init(AG_SRF_PAIR* pair);
void ag_cnorm_holder_free(AG_CNORM_HOLDER** holder);
