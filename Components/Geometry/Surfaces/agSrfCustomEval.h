#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Surfaces evaluated through callbacks: a record under attribute key 38
/// holds a table of callbacks that compute points and derivatives instead
/// of the control net. The net keeps samples of the evaluator at the node
/// knots; evaluation, boxes and poles go through the callbacks.
/// The record is owned by the surface's attribute list and released
/// through the service table's custom-evaluator entry.
/// Threads: one thread at a time.

struct AG_SRF_CUSTOM_EVAL;

/// Evaluation callback: orders ku, kv into the output list of the patch
/// evaluator (for jv = 0..kv the entries iu = 0..min(ku, max(ku, kv) - jv),
/// null entries skipped). 0 on success; anything else is a failure.
using AG_SRF_CUSTOM_EVAL_FN = int (*)(double u, double v, int ku, int kv, AG_SURFACE* srf,
                                      double** list);
/// Box callback: the whole surface (patchOnly 0) or the current patch.
using AG_SRF_CUSTOM_BOX_FN = int (*)(AG_SURFACE* srf, int patchOnly, AG_BOX* box);
/// Copy callback: gives target a record of its own.
using AG_SRF_CUSTOM_COPY_FN = int (*)(AG_SURFACE* srf, AG_SURFACE* target, int flag);
/// Release callback of the evaluator's own data (the record reference).
using AG_SRF_CUSTOM_FREE_FN = void (*)(AG_SRF_CUSTOM_EVAL** rec);

/// The callback table in slot order; null where not provided. Slot 3 is
/// unused; the iso-curve and frame slots are kept for evaluators that
/// provide them.
struct AG_SRF_CUSTOM_TABLE {
    void* iso;
    AG_SRF_CUSTOM_EVAL_FN eval;
    AG_SRF_CUSTOM_COPY_FN copy;
    void* unused;
    AG_SRF_CUSTOM_BOX_FN box;
    void* frame;
    AG_SRF_CUSTOM_FREE_FN free;
};

/// The record. tag marks records made here, so that a foreign value under
/// the same key is never taken for one.
struct AG_SRF_CUSTOM_EVAL {
    unsigned long long tag;
    void* owner;
    double value;
    int flag;
    AG_SRF_CUSTOM_EVAL* tableOwner;
    void* data;
    AG_SRF_CUSTOM_TABLE* table;
};

/// A new record with a new table holding eval, box and free; tableOwner
/// null means the record owns its table. The caller attaches it with
/// ag_srf_custom_eval_attach. Null when eval is missing or memory fails.
AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_new(void* owner, double value, int flag,
                                           AG_SRF_CUSTOM_EVAL* tableOwner, void* data,
                                           AG_SRF_CUSTOM_EVAL_FN eval, AG_SRF_CUSTOM_BOX_FN box,
                                           AG_SRF_CUSTOM_FREE_FN free);
/// Attaches rec to srf under key 38 (replacing none): 1, or 0 (rec freed).
int ag_srf_custom_eval_attach(AG_SURFACE* srf, AG_SRF_CUSTOM_EVAL* rec);
/// The surface's record, or null.
AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_record(AG_SURFACE* srf);
/// Slot 1's result; 0 when the surface has no record; -1 when the
/// callback fails (the failure is passed on, never retried).
int ag_srf_custom_eval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list);
/// 1 when srf has no record; otherwise the target's attributes are cleared
/// and it gets a copy of the record (slot 2 when set, else a duplicate
/// with a table of its own): 0.
int ag_srf_custom_eval_copy(AG_SURFACE* srf, AG_SURFACE* target, int flag);
/// Runs slot 6 when the record owns its table, then frees table and
/// record; the reference is cleared. 0.
int ag_srf_custom_eval_free(AG_SRF_CUSTOM_EVAL** rec);

/// The box of the surface (patchOnly 0) or of its current patch by
/// sampling each span rectangle (sides, then grids of 4 and 8 steps,
/// enlarged by the last growth). 0.
int ag_srf_custom_box_sampled(AG_SURFACE* srf, int patchOnly, AG_BOX* box);
/// Slot 4 when set, else the sampled box.
int ag_srf_custom_box(AG_SURFACE* srf, int patchOnly, AG_BOX* box);
/// Recomputes poleu and polev by sampling each side's distance to its
/// start corner. 0.
int ag_srf_custom_poles(AG_SURFACE* srf);
/// Re-samples every control point at its node's knots through the
/// evaluator, then forms, box and poles; the surface type becomes 0. 0,
/// or -1 when the evaluator fails.
int ag_srf_custom_refresh(AG_SURFACE* srf);
