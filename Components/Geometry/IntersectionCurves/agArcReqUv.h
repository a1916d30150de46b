#pragma once

#include "Components/Geometry/IntersectionCurves/agXarc.h"

/// Halves of an arc request that carries parameter-space slots: a piece of
/// intersection curve that fails its check is cut at its mid parameter into
/// two halves sharing the mid data. Requests only point at storage owned by
/// the caller, so the mid buffers are shared (and freed, if at all, once by
/// their owner), never copied.
/// Threads: any; nothing here keeps state.

/// first: start slots of whole, and whole's mid slots as its end slots;
/// second: whole's mid slots as its start slots, and whole's end slots.
/// The kinds and the halves' own mid slots are not touched.
void ag_arc_req_uv_split(const AG_XARC_REQ* whole, AG_XARC_REQ* first, AG_XARC_REQ* second);

/// Aims the request's mid slots (point, tangent, (u, v) and direction on A
/// and on B, parameter) at caller buffers.
void ag_arc_req_uv_bind_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                            double* duvmB, double* tm, AG_XARC_REQ* req);
