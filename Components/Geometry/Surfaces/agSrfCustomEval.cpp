#include "Components/Geometry/Surfaces/agSrfCustomEval.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>
#include <vector>

namespace {

constexpr unsigned long long kCustomTag = 0x43757374536f4576ULL;
constexpr size_t kCustomRecordSize = sizeof(AG_SRF_CUSTOM_EVAL);

// Records alive; the library's hooks stay in place while any exists, so a
// foreign key-38 value outside that time meets the library's refusal.
long gCustomLive = 0;

AG_SRF_CUSTOM_EVAL* customOf(AG_SURFACE* srf) {
    if (srf == nullptr || srf->attr == nullptr)
        return nullptr;
    auto* r = static_cast<AG_SRF_CUSTOM_EVAL*>(ag_attr_find(&srf->attr, AG_ATTR_SRF_CUSTOM_EVAL));
    return r != nullptr && r->tag == kCustomTag ? r : nullptr;
}

int customHookEval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list) {
    return ag_srf_custom_eval(u, v, ku, kv, srf, list) == 0 && customOf(srf) != nullptr ? 0 : -1;
}

void customHookCopy(AG_SURFACE* src, AG_SURFACE* dst) {
    ag_srf_custom_eval_copy(src, dst, 0);
}

void customHookFree(void** value) {
    auto* r = static_cast<AG_SRF_CUSTOM_EVAL*>(*value);
    if (r != nullptr && r->tag == kCustomTag) {
        ag_srf_custom_eval_free(&r);
        *value = nullptr;
        return;
    }
    // Not ours: released as a plain block of the record's size is all
    // that can be done without its size; such values are not made here.
    ag_dealloc(value, kCustomRecordSize);
}

void customInstall() {
    ag_srf_set_custom_eval_hook(customHookEval);
    ag_srf_set_custom_copy_hook(customHookCopy);
    ag_services.srf_custom_eval_free = customHookFree;
}

void customUninstall() {
    ag_srf_set_custom_eval_hook(nullptr);
    ag_srf_set_custom_copy_hook(nullptr);
    ag_services.srf_custom_eval_free = nullptr;
}

// The surface point (and nothing else) of a sample.
bool customPoint(AG_SURFACE* srf, double u, double v, double* P) {
    double* list[1] = {P};
    return ag_srf_custom_eval(u, v, 0, 0, srf, list) == 0;
}

struct SampleBox {
    int n = 3;
    bool first = true;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool ok = true;
    void add(const double* P) {
        for (int g = 0; g < n; ++g) {
            if (first || P[g] < lo[g])
                lo[g] = P[g];
            if (first || P[g] > hi[g])
                hi[g] = P[g];
        }
        first = false;
    }
};

void samplePoint(AG_SURFACE* srf, double u, double v, SampleBox& b) {
    double P[3];
    if (!customPoint(srf, u, v, P)) {
        b.ok = false;
        return;
    }
    b.add(P);
}

// k + 1 positions along one line of the rectangle (0 v = v0, 1 u = u1,
// 2 v = v1, 3 u = u0); ends: 0 first only, 1 last only, 2 both, 3 neither.
void sampleLine(AG_SURFACE* srf, int line, const double* r, int k, int ends, SampleBox& b) {
    for (int i = 0; i <= k; ++i) {
        if ((i == 0 && (ends == 1 || ends == 3)) || (i == k && (ends == 0 || ends == 3)))
            continue;
        const double s = double(i) / k;
        double u = r[0] + s * (r[2] - r[0]), v = r[1] + s * (r[3] - r[1]);
        if (line == 0)
            v = r[1];
        else if (line == 1)
            u = r[2];
        else if (line == 2)
            v = r[3];
        else
            u = r[0];
        samplePoint(srf, u, v, b);
    }
}

// A grid of k steps; positions of the half grid are skipped. Returns the
// largest change of a bound.
double sampleGrid(AG_SURFACE* srf, const double* r, int k, SampleBox& b) {
    double lo[3], hi[3];
    for (int g = 0; g < b.n; ++g) {
        lo[g] = b.lo[g];
        hi[g] = b.hi[g];
    }
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j) {
            if (k > 2 && i % 2 == 0 && j % 2 == 0)
                continue;
            samplePoint(srf, r[0] + (r[2] - r[0]) * i / k, r[1] + (r[3] - r[1]) * j / k, b);
        }
    double growth = 0.0;
    for (int g = 0; g < b.n; ++g)
        growth = std::fmax(growth, std::fmax(lo[g] - b.lo[g], b.hi[g] - hi[g]));
    return growth;
}

void sampleRect(AG_SURFACE* srf, const double* r, double tol, SampleBox& b) {
    samplePoint(srf, 0.5 * (r[0] + r[2]), 0.5 * (r[1] + r[3]), b);
    sampleLine(srf, 0, r, 6, 2, b);
    sampleLine(srf, 2, r, 6, 2, b);
    sampleLine(srf, 1, r, 6, 3, b);
    sampleLine(srf, 3, r, 6, 3, b);
    double growth = 0.0;
    for (int k : {4, 8}) {
        growth = sampleGrid(srf, r, k, b);
        if (growth <= 0.5 * tol) {
            const double e = std::fmax(growth, 0.1 * tol);
            for (int g = 0; g < b.n; ++g) {
                b.lo[g] -= e;
                b.hi[g] += e;
            }
            return;
        }
    }
    for (int g = 0; g < b.n; ++g) {
        b.lo[g] -= 2.0 * growth;
        b.hi[g] += 2.0 * growth;
    }
}

} // namespace

AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_new(void* owner, double value, int flag,
                                           AG_SRF_CUSTOM_EVAL* tableOwner, void* data,
                                           AG_SRF_CUSTOM_EVAL_FN eval, AG_SRF_CUSTOM_BOX_FN box,
                                           AG_SRF_CUSTOM_FREE_FN free) {
    if (eval == nullptr)
        return nullptr;
    auto* r = static_cast<AG_SRF_CUSTOM_EVAL*>(ag_alloc(kCustomRecordSize));
    auto* t = static_cast<AG_SRF_CUSTOM_TABLE*>(ag_alloc(sizeof(AG_SRF_CUSTOM_TABLE)));
    if (r == nullptr || t == nullptr) {
        ag_dealloc(&r, kCustomRecordSize);
        ag_dealloc(&t, sizeof(AG_SRF_CUSTOM_TABLE));
        return nullptr;
    }
    *t = AG_SRF_CUSTOM_TABLE{nullptr, eval, nullptr, nullptr, box, nullptr, free};
    *r = AG_SRF_CUSTOM_EVAL{kCustomTag, owner, value, flag, tableOwner != nullptr ? tableOwner : r,
                            data,       t};
    if (gCustomLive++ == 0)
        customInstall();
    return r;
}

int ag_srf_custom_eval_attach(AG_SURFACE* srf, AG_SRF_CUSTOM_EVAL* rec) {
    if (rec == nullptr)
        return 0;
    if (srf == nullptr ||
        ag_attr_set(&srf->attr, rec, AG_ATTR_SRF_CUSTOM_EVAL, kCustomRecordSize, 1) == 0) {
        ag_srf_custom_eval_free(&rec);
        return 0;
    }
    rec->owner = srf;
    return 1;
}

AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_record(AG_SURFACE* srf) {
    return customOf(srf);
}

int ag_srf_custom_eval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r == nullptr)
        return 0;
    if (r->table == nullptr || r->table->eval == nullptr || list == nullptr || ku < 0 || kv < 0 ||
        !std::isfinite(u) || !std::isfinite(v))
        return -1;
    return r->table->eval(u, v, ku, kv, srf, list) == 0 ? 0 : -1;
}

int ag_srf_custom_eval_copy(AG_SURFACE* srf, AG_SURFACE* target, int flag) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r == nullptr || target == nullptr)
        return 1;
    ag_attr_free_all(&target->attr);
    if (r->table != nullptr && r->table->copy != nullptr)
        return r->table->copy(srf, target, flag);
    AG_SRF_CUSTOM_EVAL* d =
        ag_srf_custom_eval_new(target, r->value, r->flag, r->tableOwner, r->data, r->table->eval,
                               r->table->box, r->table->free);
    if (d == nullptr)
        return 1;
    *d->table = *r->table;
    // The table owner is copied as it stands: a duplicate of a record that
    // owns its table names the original, so its release runs once.
    d->tableOwner = r->tableOwner;
    ag_srf_custom_eval_attach(target, d);
    return 0;
}

int ag_srf_custom_eval_free(AG_SRF_CUSTOM_EVAL** rec) {
    if (rec == nullptr || *rec == nullptr)
        return 0;
    AG_SRF_CUSTOM_EVAL* r = *rec;
    if (r->tableOwner == r && r->table != nullptr && r->table->free != nullptr)
        r->table->free(rec);
    r->tag = 0;
    ag_dealloc(&r->table, sizeof(AG_SRF_CUSTOM_TABLE));
    ag_dealloc(&r, kCustomRecordSize);
    *rec = nullptr;
    if (--gCustomLive == 0)
        customUninstall();
    return 0;
}

int ag_srf_custom_box_sampled(AG_SURFACE* srf, int patchOnly, AG_BOX* box) {
    if (srf == nullptr || box == nullptr || srf->dim != 3 || srf->node0 == nullptr)
        return 0;
    SampleBox all;
    std::vector<double> us, vs;
    auto distinct = [](AG_SNODE* n, bool inU, std::vector<double>& out) {
        for (; n != nullptr; n = inU ? n->unext : n->vnext) {
            const double k = inU ? *n->u : *n->v;
            if (out.empty() || k > out.back())
                out.push_back(k);
        }
    };
    if (patchOnly != 0 && srf->node != nullptr && srf->node->unext != nullptr &&
        srf->node->vnext != nullptr) {
        us = {*srf->node->u, *srf->node->unext->u};
        vs = {*srf->node->v, *srf->node->vnext->v};
    } else {
        distinct(srf->node0, true, us);
        distinct(srf->node0, false, vs);
        // Only the domain's knots: stop at noden's.
        while (!us.empty() && us.back() > *srf->noden->u)
            us.pop_back();
        while (!vs.empty() && vs.back() > *srf->noden->v)
            vs.pop_back();
    }
    for (size_t i = 0; i + 1 < us.size(); ++i)
        for (size_t j = 0; j + 1 < vs.size(); ++j) {
            if (!(us[i + 1] > us[i]) || !(vs[j + 1] > vs[j]))
                continue;
            const double r[4] = {us[i], vs[j], us[i + 1], vs[j + 1]};
            SampleBox b;
            sampleRect(srf, r, ag_tol_point, b);
            if (!b.ok || b.first)
                continue;
            all.add(b.lo);
            all.add(b.hi);
        }
    if (!all.first)
        for (int g = 0; g < 3; ++g) {
            box->min[g] = all.lo[g];
            box->max[g] = all.hi[g];
        }
    return 0;
}

int ag_srf_custom_box(AG_SURFACE* srf, int patchOnly, AG_BOX* box) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r != nullptr && r->table != nullptr && r->table->box != nullptr)
        return r->table->box(srf, patchOnly, box);
    return ag_srf_custom_box_sampled(srf, patchOnly, box);
}

int ag_srf_custom_poles(AG_SURFACE* srf) {
    if (srf == nullptr || srf->dim != 3 || customOf(srf) == nullptr)
        return 0;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return 0;
    double f = 10.0 * ag_tol_point;
    AG_BOX* box = ag_box_new(3);
    if (box != nullptr) {
        ag_srf_custom_box_sampled(srf, 0, box);
        double L = 0.0;
        for (int g = 0; g < 3; ++g)
            L = std::fmax(L, box->max[g] - box->min[g]);
        if (L > 10.0)
            f = L * ag_tol_point;
        ag_box_free(&box, 3);
    }
    srf->poleu = srf->polev = 0;
    // Side: start corner and end corner of its line.
    const double lines[4][4] = {{d[0], d[1], d[2], d[1]},
                                {d[2], d[1], d[2], d[3]},
                                {d[0], d[3], d[2], d[3]},
                                {d[0], d[1], d[0], d[3]}};
    for (int side = 0; side < 4; ++side) {
        const double* l = lines[side];
        double C[3];
        if (!customPoint(srf, l[0], l[1], C))
            continue;
        bool collapsed = true;
        for (int i = 1; i <= 10 && collapsed; ++i) {
            double P[3];
            const double s = i / 10.0;
            if (!customPoint(srf, l[0] + s * (l[2] - l[0]), l[1] + s * (l[3] - l[1]), P)) {
                collapsed = false;
                break;
            }
            const double dist =
                std::sqrt((P[0] - C[0]) * (P[0] - C[0]) + (P[1] - C[1]) * (P[1] - C[1]) +
                          (P[2] - C[2]) * (P[2] - C[2]));
            collapsed = dist <= f;
        }
        if (!collapsed)
            continue;
        if (side == 0)
            srf->polev = 1;
        else if (side == 1)
            srf->poleu = 2;
        else if (side == 2)
            srf->polev = srf->polev == 1 ? 3 : 2;
        else
            srf->poleu = srf->poleu == 2 ? 3 : 1;
    }
    return 0;
}

int ag_srf_custom_refresh(AG_SURFACE* srf) {
    if (srf == nullptr || customOf(srf) == nullptr || srf->dim != 3)
        return -1;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    for (AG_SNODE* c = srf->node0; c != nullptr; c = c->unext)
        for (AG_SNODE* n = c; n != nullptr; n = n->vnext) {
            if (n->Pw == nullptr)
                continue;
            double P[3];
            if (!customPoint(srf, *n->u, *n->v, P))
                return -1;
            // The samples stand as plain points of weight 1.
            const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
            const double w = rational ? n->Pw[3] : 1.0;
            for (int g = 0; g < 3; ++g)
                n->Pw[g] = homogeneous ? P[g] * w : P[g];
        }
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    ag_srf_custom_poles(srf);
    srf->stype = 0;
    return 0;
}
