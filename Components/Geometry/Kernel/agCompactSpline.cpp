#include "Components/Geometry/Kernel/agCompactSpline.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompactPrivate.h"
#include "Components/Geometry/Kernel/agCompactSplineEval.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Knot clean-up of node lists

void ag_spline_unshare_knots(AG_SPLINE* bs) {
    if (bs == nullptr)
        return;
    AG_CNODE* first = ag_spline_first_node(bs);
    if (first == nullptr)
        return;
    for (AG_CNODE* nd = first->next; nd != nullptr; nd = nd->next)
        if (nd->t != nullptr && nd->t == nd->prev->t)
            ag_cnode_set_knot(nd, *nd->t);
}

double ag_spline_knot_scale(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr || bs->node0->t == nullptr ||
        bs->noden->t == nullptr)
        return 0.0;
    const AG_CNODE* first = ag_spline_first_node(bs);
    const AG_CNODE* last = ag_spline_last_node(bs);
    const double s = std::max(std::fabs(ag_knot(first)), std::fabs(ag_knot(last)));
    return s > 1e-10 ? s : 1e-10;
}

namespace {

// Gives node and the following nodes that share its record one new record
// holding value.
void newRecordFrom(AG_CNODE* node, double value) {
    double* old = node->t;
    double* fresh = ag_dbl_alloc(1);
    if (fresh == nullptr)
        return;
    *fresh = value;
    for (AG_CNODE* q = node; q != nullptr && q->t == old; q = q->next)
        q->t = fresh;
    // The old record stays with the nodes before node.
}

} // namespace

void ag_spline_fix_knot_spacing(AG_SPLINE* bs) {
    if (bs == nullptr || bs->m < 1)
        return;
    const int m = bs->m;
    for (int pass = 0; pass < 100000; ++pass) {
        bool changed = false;
        AG_CNODE* run = ag_spline_first_node(bs);
        while (run != nullptr) {
            int len = 1;
            AG_CNODE* q = run->next;
            while (q != nullptr && q->t == run->t) {
                ++len;
                if (len == m + 1)
                    break;
                q = q->next;
            }
            if (len > m && q != nullptr) {
                newRecordFrom(q, *run->t + 1e-10);
                changed = true;
                break;
            }
            AG_CNODE* next = run;
            while (next != nullptr && next->t == run->t)
                next = next->next;
            if (next == nullptr)
                break;
            const double here = *run->t, there = *next->t;
            if (there - here < 1e-10) {
                double g = (std::fabs(there) + std::fabs(here)) * 0.5 * 1e-15;
                if (!(g > 1e-10))
                    g = 2e-10;
                *next->t = here + g;
                changed = true;
                break;
            }
            run = next;
        }
        if (!changed)
            return;
    }
}

void ag_spline_normalize_knots(AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return;
    ag_spline_unshare_knots(bs);
    const double T = std::max(AG_TOL_T, ag_spline_knot_scale(bs) * 1e-10);
    AG_CNODE* first = ag_spline_first_node(bs);
    for (AG_CNODE* nd = first->next; nd != nullptr; nd = nd->next) {
        if (nd->t == nd->prev->t || nd->t == nullptr || nd->prev->t == nullptr)
            continue;
        if (*nd->t - *nd->prev->t < T) {
            ag_dbl_free(&nd->t, 1);
            nd->t = nd->prev->t;
        }
    }
    AG_CNODE* n0 = bs->node0;
    if (n0->next != nullptr && n0->next->t == n0->t)
        newRecordFrom(n0->next, *n0->t);
    AG_CNODE* nn = bs->noden;
    if (nn->prev != nullptr && nn->prev->t == nn->t)
        newRecordFrom(nn, *nn->t);
    ag_spline_fix_knot_spacing(bs);
}

namespace ktAG {

// ---------------------------------------------------------------------------
// Construction

agCompactSpline::agCompactSpline(int n, int m, int f, int d, bool rational) {
    init(n, m, f, d, rational);
}

agCompactSpline::agCompactSpline(const AG_SPLINE* bs) {
    setSpline(bs);
}

agCompactSpline::agCompactSpline(const agCompactSpline& other) : kt::ReferenceCount(other) {
    assign(other);
}

agCompactSpline::~agCompactSpline() {
    clear();
}

void agCompactSpline::init(int n, int m, int f, int d, bool rational) {
    if (data != nullptr && n == span && m == degree && d == dim && rational == inputRat) {
        form = f;
        resetCache();
        return;
    }
    clear();
    if (n < 1 || m < 1 || d < 1)
        return;
    span = n;
    degree = m;
    form = f;
    dim = d;
    inputRat = reallyRat = rational;
    ratDecided = false;
    dimh = d + (rational ? 1 : 0);
    cvCount = n + m;
    order = m + 1;
    firstKnot = -m;
    lastKnot = n + m;
    spanHint = 0;
    const size_t size = static_cast<size_t>(n + 2 * m + 1) + static_cast<size_t>(n + m) * dimh +
                        2 * static_cast<size_t>(d);
    data = new double[size];
    knots = data + m;
    cvs = data + (n + 2 * m + 1);
    boxMin = cvs + static_cast<size_t>(n + m) * dimh;
    boxMax = boxMin + d;
}

void agCompactSpline::clear() {
    delete[] data;
    span = degree = form = dim = dimh = 0;
    inputRat = reallyRat = ratDecided = boxValid = false;
    boxMin = boxMax = nullptr;
    spanHint = cvCount = order = firstKnot = lastKnot = 0;
    data = knots = cvs = nullptr;
    resetCache();
}

void agCompactSpline::assign(const agCompactSpline& other) {
    if (&other == this)
        return;
    clear();
    init(other.span, other.degree, other.form, other.dim, other.inputRat);
    reallyRat = other.reallyRat;
    ratDecided = other.ratDecided;
    boxValid = other.boxValid;
    if (data == nullptr)
        return;
    std::copy(other.boxMin, other.boxMin + dim, boxMin);
    std::copy(other.boxMax, other.boxMax + dim, boxMax);
    if (other.span >= 1) {
        std::copy(other.knots - degree, other.knots + span + degree + 1, knots - degree);
        std::copy(other.cvs, other.cvs + static_cast<size_t>(cvCount) * dimh, cvs);
    }
}

void agCompactSpline::setSpline(const AG_SPLINE* s) {
    if (s == nullptr || s->node0 == nullptr || s->m < 1 || s->n < 1) {
        clear();
        return;
    }
    const int n = s->n, m = s->m;
    init(n, m, s->form, s->dim + (s->rat < 0 ? 1 : 0), s->rat == 1);
    if (data == nullptr)
        return;
    AG_CNODE* nd = ag_spline_first_node(s);
    for (int i = 1 - m; i <= n + m - 1 && nd != nullptr; ++i, nd = nd->next)
        knots[i] = ag_knot(nd);
    agPrivate::extrapolateOuterKnots(knots, n, m);
    nd = s->node0;
    for (int j = 0; j < n + m && nd != nullptr; ++j, nd = nd->next)
        if (nd->Pw != nullptr)
            std::copy(nd->Pw.get(), nd->Pw.get() + dimh, cv(j));
}

agCompactSpline& agCompactSpline::assignSpline(const AG_SPLINE* bs) {
    if (bs != nullptr)
        setSpline(bs);
    else
        clear();
    return *this;
}

AG_SPLINE* agCompactSpline::makeSpline() const {
    if (data == nullptr)
        return nullptr;
    const int n = span, m = degree;
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, 0, m, n, inputRat ? 1 : 0, form);
    if (bs == nullptr)
        return nullptr;
    AG_CNODE* nd = ag_spline_first_node(bs);
    for (int i = 1 - m; i <= n + m - 1 && nd != nullptr; ++i, nd = nd->next)
        ag_cnode_set_knot(nd, knots[i]);
    nd = bs->node0;
    for (int j = 0; j < n + m && nd != nullptr; ++j, nd = nd->next)
        std::copy(cv(j), cv(j) + dimh, nd->Pw.get());
    bs->node = bs->node0;
    ag_spline_normalize_knots(bs);
    return bs;
}

// ---------------------------------------------------------------------------
// Queries

int agCompactSpline::getDomain(double* start, double* end) const {
    if (data == nullptr)
        return 0;
    if (start != nullptr)
        *start = knots[0];
    if (end != nullptr)
        *end = knots[span];
    return span;
}

void agCompactSpline::getBox(double* min, double* max) {
    if (data == nullptr)
        return;
    if (!boxValid) {
        std::fill(boxMin, boxMin + dim, 1e200);
        std::fill(boxMax, boxMax + dim, -1e200);
        for (int j = 0; j < cvCount; ++j) {
            const double* p = cv(j);
            for (int c = 0; c < dim; ++c) {
                boxMin[c] = std::min(boxMin[c], p[c]);
                boxMax[c] = std::max(boxMax[c], p[c]);
            }
        }
        boxValid = true;
    }
    if (min != nullptr)
        std::copy(boxMin, boxMin + dim, min);
    if (max != nullptr)
        std::copy(boxMax, boxMax + dim, max);
}

bool agCompactSpline::hasRepeatedKnot() const {
    if (data == nullptr)
        return false;
    for (int i = -degree + 1; i <= span + degree; ++i)
        if (knots[i] == knots[i - 1])
            return true;
    return false;
}

bool agCompactSpline::isClamped() const {
    if (data == nullptr)
        return false;
    int start = 1, end = 1;
    for (int i = -degree + 1; i <= span + degree && knots[i] == knots[-degree]; ++i)
        ++start;
    for (int i = span + degree - 1; i >= -degree && knots[i] == knots[span + degree]; --i)
        ++end;
    return start >= degree && end >= degree;
}

int agCompactSpline::countSpans() const {
    int count = 0;
    for (int i = 1; i <= span; ++i)
        if (knots[i] != knots[i - 1])
            ++count;
    return count;
}

bool agCompactSpline::isCoordinateConstant(int c, double tol) const {
    if (data == nullptr || cvCount < 2)
        return true;
    const double v0 = cv(0)[c];
    for (int j = 1; j < cvCount; ++j)
        if (!(std::fabs(cv(j)[c] - v0) < tol))
            return false;
    return true;
}

int agCompactSpline::coordinateMonotonicity(int c) const {
    if (data == nullptr || cvCount < 2)
        return 2;
    bool up = false, down = false;
    for (int j = 1; j < cvCount; ++j) {
        const double d = cv(j)[c] - cv(j - 1)[c];
        if (d > 0)
            up = true;
        else if (d < 0)
            down = true;
    }
    if (up && down)
        return 0;
    if (up)
        return 1;
    if (down)
        return -1;
    return 2;
}

void agCompactSpline::dump(LineCallback callback, void* cbData) const {
    if (callback == nullptr)
        return;
    char line[256];
    callback("--------------------", cbData);
    std::snprintf(line, sizeof line, "agCompactSpline: degree: %d", degree);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                 span: %d", span);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                 form: %d", form);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                 dim dimh: %d %d", dim, dimh);
    callback(line, cbData);
    std::snprintf(line, sizeof line, "                  input rat: %d really rat: %d",
                  inputRat ? 1 : 0, reallyRat ? 1 : 0);
    callback(line, cbData);
    callback("knots: ", cbData);
    if (data != nullptr)
        for (int i = -degree; i <= span + degree; ++i) {
            std::snprintf(line, sizeof line, "       : %f", knots[i]);
            callback(line, cbData);
        }
    callback("CVs:", cbData);
    if (data != nullptr)
        for (int j = 0; j < cvCount; ++j) {
            std::string text = "  cv: ";
            for (int c = 0; c < dimh; ++c) {
                std::snprintf(line, sizeof line, "%f ", cv(j)[c]);
                text += line;
            }
            callback(text.c_str(), cbData);
        }
}

void agCompactSpline::print(FILE* stream) const {
    if (stream == nullptr)
        return;
    dump(agPrivate::printLineTo, stream);
}

// ---------------------------------------------------------------------------
// Evaluation

int agCompactSpline::findSpan(double& t, int side, int n, int f, double a, double b,
                              const double* K, int hint) {
    const bool closed = f > 0;
    if (closed)
        ag_wrap_periods(&t, a, b);
    // The walk from the hint ends on the last span whose start is at most t
    // whatever the hint: near the hint it is walked, farther away searched.
    int i = hint < 0 ? 0 : (hint > n - 1 ? n - 1 : hint);
    if ((i + 1 < n && t >= K[i + 2 < n ? i + 2 : n]) || (i > 0 && t < K[i - 1]))
        i = static_cast<int>(std::upper_bound(K + 1, K + n, t) - (K + 1));
    while (i < n - 1 && t >= K[i + 1])
        ++i;
    while (i > 0 && t < K[i])
        --i;
    const double tol = (b - a) * AG_EPS;
    bool atLeft = false, atRight = false;
    if (std::fabs(t - K[i]) <= tol && (i > 0 || closed))
        atLeft = true;
    else if (std::fabs(t - K[i + 1]) <= tol && (i < n - 1 || closed))
        atRight = true;
    if (side != 0 && atRight) {
        if (i == n - 1) {
            t = a;
            return 0;
        }
        int j = i + 1;
        while (j < n - 1 && K[j + 1] == K[j])
            ++j;
        return j;
    }
    if (side == 0 && atLeft) {
        if (i == 0) {
            t = b;
            return n - 1;
        }
        int j = i - 1;
        while (j > 0 && K[j] == K[j + 1])
            --j;
        return j;
    }
    return i;
}

void agCompactSpline::loadSpan(double t, int side, agCompactSplineEval* e) const {
    const int m = degree;
    const int i = findSpan(t, side, span, form, knots[0], knots[span], knots, e->span);
    const bool fwd = t - knots[i] <= knots[i + 1] - t;
    double* L = e->knots;
    if (fwd) {
        for (int k = -m; k <= m + 1; ++k)
            L[k] = knots[i + k];
    } else {
        for (int k = -m; k <= m + 1; ++k)
            L[k] = knots[i + 1 - k];
    }
    const bool rat = reallyRat;
    for (int r = 0; r <= m; ++r) {
        const double* p = cv(fwd ? i + r : i + m - r);
        double* row = e->rows[r];
        if (rat) {
            const double w = p[dim];
            for (int c = 0; c < dim; ++c)
                row[c] = p[c] * w;
            row[dim] = w;
        } else {
            std::copy(p, p + dim, row);
        }
    }
    e->t = t;
    e->span = i;
    e->forward = fwd;
}

void agCompactSpline::evaluateWith(agCompactSplineEval* e, double t, int side, double** outputs,
                                   int k) const {
    if (data == nullptr || e == nullptr || outputs == nullptr)
        return;
    if (k > e->capacity)
        e->reserve(k, dim, evalWidth());
    loadSpan(t, side, e);
    e->compute(k, outputs);
}

void agCompactSpline::evaluate(double t, int side, double** outputs, int k) {
    if (data == nullptr || outputs == nullptr)
        return;
    agCompactSplineEval* e = acquireSplineEval(degree, dim, evalWidth());
    e->span = spanHint;
    evaluateWith(e, t, side, outputs, k);
    spanHint = e->span;
    releaseSplineEval(e);
}

void agCompactSpline::evaluatePoint(double t, double* P) {
    double* out[1] = {P};
    evaluate(t, 1, out, 0);
}

void agCompactSpline::evaluateFirst(double t, double* P, double* D1) {
    double* out[2] = {P, D1};
    evaluate(t, 1, out, 1);
}

void agCompactSpline::evaluateSecond(double t, double* P, double* D1, double* D2) {
    double* out[3] = {P, D1, D2};
    evaluate(t, 1, out, 2);
}

void agCompactSpline::evaluatePointWith(agCompactSplineEval* e, double t, double* P) const {
    double* out[1] = {P};
    evaluateWith(e, t, 1, out, 0);
}

void agCompactSpline::evaluateFirstWith(agCompactSplineEval* e, double t, double* P,
                                        double* D1) const {
    double* out[2] = {P, D1};
    evaluateWith(e, t, 1, out, 1);
}

void agCompactSpline::evaluateSecondWith(agCompactSplineEval* e, double t, double* P, double* D1,
                                         double* D2) const {
    double* out[3] = {P, D1, D2};
    evaluateWith(e, t, 1, out, 2);
}

void agCompactSpline::offsetPoint(double t, double distance, const double* frame, bool side,
                                  double* out) {
    if (data == nullptr || frame == nullptr || out == nullptr || dim != 3)
        return;
    double P[3], D[3], X[3];
    evaluateFirst(t, P, D);
    ag_v_cross(frame + 3, D, X);
    ag_v_normalize(X, 3);
    const double d = side ? distance : -distance;
    for (int c = 0; c < 3; ++c)
        out[c] = P[c] + d * X[c];
}

// ---------------------------------------------------------------------------
// Modification

void agCompactSpline::resetCache() {
    reallyRat = inputRat;
    ratDecided = false;
    boxValid = false;
}

void agCompactSpline::testWeights(double tol) {
    if (ratDecided)
        return;
    ratDecided = true;
    if (!inputRat) {
        reallyRat = false;
        return;
    }
    const double w0 = cv(0)[dim];
    for (int j = 1; j < cvCount; ++j)
        if (!(std::fabs(cv(j)[dim] - w0) < tol)) {
            reallyRat = true;
            return;
        }
    reallyRat = false;
}

void agCompactSpline::dropWeights() {
    if (!inputRat || reallyRat || data == nullptr)
        return;
    const int n = span, m = degree;
    const size_t size = static_cast<size_t>(n + 2 * m + 1) + static_cast<size_t>(n + m) * dim +
                        2 * static_cast<size_t>(dim);
    double* fresh = new double[size];
    std::copy(knots - m, knots + n + m + 1, fresh);
    double* freshCvs = fresh + (n + 2 * m + 1);
    for (int j = 0; j < cvCount; ++j)
        std::copy(cv(j), cv(j) + dim, freshCvs + static_cast<size_t>(j) * dim);
    double* freshMin = freshCvs + static_cast<size_t>(cvCount) * dim;
    std::copy(boxMin, boxMin + dim, freshMin);
    std::copy(boxMax, boxMax + dim, freshMin + dim);
    delete[] data;
    data = fresh;
    knots = fresh + m;
    cvs = freshCvs;
    boxMin = freshMin;
    boxMax = freshMin + dim;
    dimh = dim;
    inputRat = false;
}

void agCompactSpline::reparametrize(double a, double b) {
    if (data == nullptr)
        return;
    const double s = knots[0], e = knots[span];
    if (s == a && e == b)
        return;
    if (!(e > s))
        return;
    const double f = (b - a) / (e - s);
    for (int i = -degree; i <= span + degree; ++i)
        knots[i] = a + (knots[i] - s) * f;
    knots[0] = a;
    knots[span] = b;
}

void agCompactSpline::transform(const ktLinear::Matrix3d& matrix) {
    if (data == nullptr)
        return;
    for (int j = 0; j < cvCount; ++j) {
        double* p = cv(j);
        ktLinear::Point3d in(p[0], dim > 1 ? p[1] : 0.0, dim > 2 ? p[2] : 0.0);
        ktLinear::Point3d out;
        ktLinear::transformPoint(matrix, in, out);
        p[0] = out.x;
        if (dim > 1)
            p[1] = out.y;
        if (dim > 2)
            p[2] = out.z;
    }
    resetCache();
}

bool agCompactSpline::trimToDomain(double a, double b, bool& changed) {
    changed = false;
    if (data == nullptr)
        return false;
    const double tol = AG_TOL_T;
    const double s = knots[0], e = knots[span];
    if (a >= e - tol || b <= s + tol)
        return false;
    if (std::fabs(s - a) < tol && std::fabs(e - b) < tol) {
        if (!(s == a && e == b)) {
            reparametrize(a, b);
            changed = true;
        }
        return true;
    }
    if (a <= s && e <= b)
        return true;
    if (b - a < 10 * tol)
        return false;
    AG_SPLINE* copy = makeSpline();
    if (copy == nullptr)
        return false;
    AG_SPLINE* result = nullptr;
    const bool closed = form == 1 || form == 2;
    auto joinParts = [&](double a1, double b1, double a2, double b2) -> AG_SPLINE* {
        AG_SPLINE* first = ag_spline_extract(a1, b1, copy);
        AG_SPLINE* second = ag_spline_extract(a2, b2, copy);
        if (first == nullptr)
            return second;
        if (second == nullptr)
            return first;
        AG_SPLINE* keep = second;
        if (ag_spline_join(first, &keep) < 0 || keep != nullptr) {
            ag_spline_destroy(&first);
            ag_spline_destroy(&keep);
            return nullptr;
        }
        return first;
    };
    if (closed && a < s) {
        double wa = a;
        ag_wrap_periods(&wa, s, e);
        result = joinParts(wa, e, s, b);
        if (result != nullptr)
            ag_spline_reparam(result, a, b);
    } else if (closed && b > e) {
        double wb = b;
        ag_wrap_periods(&wb, s, e);
        result = joinParts(a, e, s, wb);
        if (result != nullptr)
            ag_spline_reparam(result, a, b);
    }
    if (result == nullptr)
        result = ag_spline_extract(std::max(a, s), std::min(b, e), copy);
    ag_spline_destroy(&copy);
    if (result == nullptr)
        return false;
    result->form = 0;
    setSpline(result);
    ag_spline_destroy(&result);
    changed = true;
    return true;
}

void agCompactSpline::raiseDegree(int k) {
    if (data == nullptr || degree >= k)
        return;
    AG_SPLINE* bs = makeSpline();
    if (bs == nullptr)
        return;
    if (ag_spline_raise_degree(bs, k) == 0)
        setSpline(bs);
    ag_spline_destroy(&bs);
}

void agCompactSpline::reverse() {
    if (data == nullptr)
        return;
    AG_SPLINE* bs = makeSpline();
    if (bs == nullptr)
        return;
    if (ag_spline_reverse_keep_start(bs) == 0)
        setSpline(bs);
    ag_spline_destroy(&bs);
}

} // namespace ktAG
