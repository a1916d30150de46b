#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// While it lives, the periodic directions (form 2) of up to two surfaces
/// are seen as closed (form 1), so that an intersection curve built on them
/// may run over a seam's parameter value; every form comes back when it
/// goes, whatever the way out. Null surfaces are passed over, and one
/// surface given twice comes back as it was.
/// Threads: the surfaces belong to the caller's thread for its lifetime.
class agPeriodicAsClosed {
public:
    agPeriodicAsClosed(AG_SURFACE* a, AG_SURFACE* b) : srf_{a, b} {
        // Every form is kept before any is changed, so that a surface given
        // twice keeps its own forms rather than the changed ones.
        for (int i = 0; i < 2; ++i)
            if (srf_[i] != nullptr) {
                form_[i][0] = srf_[i]->formu;
                form_[i][1] = srf_[i]->formv;
            }
        for (AG_SURFACE* s : srf_)
            if (s != nullptr) {
                if (s->formu == 2)
                    s->formu = 1;
                if (s->formv == 2)
                    s->formv = 1;
            }
    }
    ~agPeriodicAsClosed() {
        for (int i = 0; i < 2; ++i)
            if (srf_[i] != nullptr) {
                srf_[i]->formu = form_[i][0];
                srf_[i]->formv = form_[i][1];
            }
    }
    agPeriodicAsClosed(const agPeriodicAsClosed&) = delete;
    agPeriodicAsClosed& operator=(const agPeriodicAsClosed&) = delete;

private:
    AG_SURFACE* srf_[2];
    int form_[2][2] = {};
};
