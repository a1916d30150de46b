#include "Components/Geometry/Kernel/agSplineEdit.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"

int ag_spline_make_rational(AG_SPLINE* bs) {
    if (bs == nullptr || bs->rat != 0 || bs->dim < 1)
        return 0;
    const int dim = bs->dim;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        double* Pw = ag_dbl_alloc(static_cast<size_t>(dim) + 1);
        if (Pw == nullptr)
            return 0;
        ag_v_copy(nd->Pw, Pw, dim);
        Pw[dim] = 1.0;
        ag_dbl_free(&nd->Pw, static_cast<size_t>(dim));
        nd->Pw = Pw;
    }
    bs->rat = AG_RAT_WEIGHTED;
    ag_attr_free_all(&bs->attr);
    return 1;
}

AG_SPLINE* ag_spline_split(AG_SPLINE*, double) {
    return nullptr;
}
int ag_spline_set_start(AG_SPLINE*, double) {
    return 0;
}
int ag_spline_set_end(AG_SPLINE*, double) {
    return 0;
}
void ag_spline_retype(AG_SPLINE*) {}
