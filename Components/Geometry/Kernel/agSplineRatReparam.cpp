/*
 * Multiplies the weights of a one-span rational spline by successive powers of one ratio, in
 * place, after checks that leave the spline untouched when they fail.
 */
#include "Components/Geometry/Kernel/agSplineRatReparam.h"

#include <cmath>

int ag_spline_rat_reparam(AG_SPLINE* bs, double a, double b) {
    if (bs == nullptr || bs->rat == AG_RAT_NONE || bs->n != 1 || bs->node0 == nullptr ||
        bs->noden == nullptr || bs->node0->t == nullptr || bs->noden->t == nullptr)
        return 1;
    const double c = *bs->node0->t;
    const double d = *bs->noden->t;
    // Outside the open domain the map would fold the curve or send an end
    // to infinity.
    if (!(a > c && a < d && b > c && b < d))
        return 1;
    // On [0, 1] with a = 0.5 and b = 0.25, rho is 0.375 / 0.125 = 3, so quadratic weights 1, 1, 1
    // become 1, 3, 9.
    const double rho = (a - c) * (d - b) / ((d - a) * (b - c));
    if (!std::isfinite(rho) || !(rho > 0))
        return 1;
    const int dim = bs->dim;
    double scale = 1.0;
    AG_CNODE* node = bs->node0;
    for (int i = 0; i <= bs->m && node != nullptr; ++i, node = node->next) {
        if (node->Pw != nullptr) {
            if (bs->rat == AG_RAT_HOMOGENEOUS)
                for (int k = 0; k < dim; ++k)
                    node->Pw[k] *= scale;
            node->Pw[dim] *= scale;
        }
        scale *= rho;
    }
    return 0;
}
