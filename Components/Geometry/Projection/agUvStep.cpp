/*
 * Moves a parameter pair by one step, wrapping periodic directions before clamping, so the box has
 * the last word.
 */
#include "Components/Geometry/Projection/agUvStep.h"

#include <cmath>

void ag_uv_step(double* uv, const double* duv, const double* box, AG_SURFACE* srf) {
    if (uv == nullptr || duv == nullptr)
        return;
    uv[0] += duv[0];
    uv[1] += duv[1];
    if (srf != nullptr && srf->node0 != nullptr && srf->noden != nullptr) {
        const double lo[2] = {*srf->node0->u, *srf->node0->v};
        const double hi[2] = {*srf->noden->u, *srf->noden->v};
        const int form[2] = {srf->formu, srf->formv};
        for (int k = 0; k < 2; ++k) {
            const double w = hi[k] - lo[k];
            // Whole periods are removed at once: in a domain from 0 to 4, the value 9 loses 2 * 4
            // and becomes 1.
            if (form[k] == 2 && w > 0 && std::isfinite(uv[k]) && (uv[k] < lo[k] || uv[k] > hi[k]))
                uv[k] = lo[k] + (uv[k] - lo[k]) - w * std::floor((uv[k] - lo[k]) / w);
        }
    }
    if (box != nullptr) {
        uv[0] = std::fmin(std::fmax(uv[0], box[0]), box[2]);
        uv[1] = std::fmin(std::fmax(uv[1], box[1]), box[3]);
    }
}
