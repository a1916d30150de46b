#include "Components/Geometry/IntersectionCurves/agArcReq.h"

#include "Components/Geometry/Kernel/agVector.h"

// One word for the marching code and the arc module: both negate evaluator
// tangents while a curve is walked backwards, and a fitter nested in the
// marching code must see the direction its caller set.
int& ag_arc_reversed = ag_reverse_tangents;

void ag_arc_reversed_set(int flag) {
    ag_set_reverse_tangents(flag);
}

void ag_arc_reversed_reset() {
    ag_set_reverse_tangents(0);
}

AG_ARC_REQ* ag_arc_req_set(double* P0, double* Pm, double* P2, double* T0, double* Tm, double* T2,
                           double* t0, double* tm, double* t2, AG_ARC_REQ* req) {
    if (req == nullptr)
        return nullptr;
    req->P0 = P0;
    req->Pm = Pm;
    req->P2 = P2;
    req->T0 = T0;
    req->Tm = Tm;
    req->T2 = T2;
    req->t0 = t0;
    req->tm = tm;
    req->t2 = t2;
    return req;
}

void ag_arc_req_split(const AG_ARC_REQ* req, AG_ARC_REQ* first, AG_ARC_REQ* second) {
    first->P0 = req->P0;
    first->T0 = req->T0;
    first->t0 = req->t0;
    first->P2 = req->Pm;
    first->T2 = req->Tm;
    first->t2 = req->tm;
    second->P0 = req->Pm;
    second->T0 = req->Tm;
    second->t0 = req->tm;
    second->P2 = req->P2;
    second->T2 = req->T2;
    second->t2 = req->t2;
}

void ag_arc_req_chord_params(AG_ARC_REQ* req) {
    *req->t0 = 0;
    *req->t2 = ag_v_dist(req->P0, req->Pm, 3) + ag_v_dist(req->Pm, req->P2, 3);
    *req->tm = *req->t2 / 2;
}

double ag_arc_mid_func(double t, void* rec) {
    auto* r = static_cast<AG_ARC_MID_REC*>(rec);
    double C[3] = {0, 0, 0};
    r->eval(t, r->data, C, nullptr);
    double d[3] = {0, 0, 0};
    ag_v_sub(C, r->M, d, r->dim);
    return ag_v_dot(d, r->D, r->dim);
}

void ag_arc_req_classify(const double* M, double tol, const double* N, AG_ARC_REQ* req, int dim) {
    // The between test measures, along N from M, where each end tangent
    // crosses the chord's bisector and where the shoulder lies.
    AG_BETWEEN_REC rec{0, req->P0, req->Pm, req->P2, req->T0, req->T2};
    ag_between_test(M, tol, N, &rec, dim);
    req->kind = rec.result;
}

int ag_arc_shape_ratios(const double* X0, const double* X2, int code, const double* M,
                        const double* Pm, double tol, double* sigma, double* alpha) {
    return ag_chord_cross_ratio(X0, X2, code, M, Pm, tol, sigma, alpha);
}

int ag_conic_shoulder_ratio(const double* P0, const double* apex, const double* P2, const double* S,
                            double* ratio) {
    return ag_conic_shoulder(P0, apex, P2, S, ratio);
}

int ag_tangent_lines_closest(const double* P0, const double* T0, const double* P2, const double* T2,
                             double* X0, double* X2) {
    return ag_lines_closest_3d(P0, T0, P2, T2, X0, X2);
}
