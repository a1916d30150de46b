/*
 * Tests a B-spline surface for structural and geometric faults and compares two surfaces,
 * answering with message numbers of the surface class's text tables. The plain check and the
 * report run one sequence of tests through a sink: a failed test hands it a number, and a true
 * answer ends the run. The order matters: header values and the corner are settled before the
 * bottom row and left column, those before the remaining rows, and the whole grid before its
 * control points are read. The comparison skips that sequence and walks two grids in step.
 */
#include "Components/Geometry/Objects/agSurfaceClassPrivate.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agSurfaceGridPrivate.h"

#include <initializer_list>

#include <cmath>
#include <vector>

namespace {

using agobj::CheckSink;

constexpr double kCheckKnotTol = 1e-10;
// Used in two ways: as the size up to which a weight counts as 0, and as the factor that turns the
// box diagonal into a distance tolerance.
constexpr double kZero = 2.220446049250313e-16;

// Two control points of a side are coincident within tol; homogeneous ones
// are compared after the division by their weights, and a weight that is
// practically 0 counts as coincident.
bool srfSideCoincident(const AG_SURFACE* s, const double* a, const double* b, double tol) {
    const int d = s->dim;
    // The weight is stored after the d coordinates. In the plane, (2, 4) with weight 2 and (1, 2)
    // with weight 1 both divide to (1, 2), so they coincide although their stored numbers differ.
    if (agsgrid::homogeneous(s)) {
        const double wa = a[d], wb = b[d];
        // Answering here also keeps the divisions below away from a zero weight.
        if (std::fabs(wa) <= kZero || std::fabs(wb) <= kZero)
            return true;
        double sum = 0.0;
        for (int k = 0; k < d; ++k) {
            const double e = a[k] / wa - b[k] / wb;
            sum += e * e;
        }
        return sum <= tol * tol;
    }
    return ag_v_dist2(a, b, d) <= tol * tol;
}

// Side 0 the vmin row, 1 the umax column, 2 the vmax row, 3 the umin
// column of the control net; those marked singular are skipped.
bool srfSidesCoincident(const AG_SURFACE* s, const agsgrid::Grid& g) {
    // The tolerance grows with the surface: a box diagonal of 10 gives about 2.2e-15. The box is
    // taken as found and not computed here, so a surface without a valid one gets the fixed 1e-6.
    const double tol =
        ag_box_valid(s->box) ? std::sqrt(ag_box_diag2(s->box, s->dim)) * kZero : 1e-6;
    // Degree plus spans is the number of control points in a direction: degree 3 with one span
    // gives 4, hence 3 neighbouring pairs along that side.
    const int ni = s->nu + s->mu, nj = s->nv + s->mv;
    // Bit 1 of a pole flag marks the low side of its direction and bit 2 the high side, so 3 marks
    // both. The order follows the side numbers: polev governs the rows, poleu the columns. A
    // singular side may collapse to a point, so its coincident points are no fault.
    const bool singular[4] = {(s->polev & 1) != 0, (s->poleu & 2) != 0, (s->polev & 2) != 0,
                              (s->poleu & 1) != 0};
    for (int side = 0; side < 4; ++side) {
        if (singular[side])
            continue;
        const bool row = side == 0 || side == 2;
        const int count = row ? ni : nj;
        for (int k = 0; k + 1 < count; ++k) {
            const double* a = row ? agsgrid::cp(g, s, k, side == 0 ? 0 : nj - 1)
                                  : agsgrid::cp(g, s, side == 3 ? 0 : ni - 1, k);
            const double* b = row ? agsgrid::cp(g, s, k + 1, side == 0 ? 0 : nj - 1)
                                  : agsgrid::cp(g, s, side == 3 ? 0 : ni - 1, k + 1);
            if (srfSideCoincident(s, a, b, tol))
                return true;
        }
    }
    return false;
}

// Compares each inner control point with its left and lower neighbours, which covers every
// adjacent pair of inner points once. Pairs lying wholly on the border are left to
// srfSidesCoincident. With fewer than three points in a direction there is no inner point and the
// answer is false.
bool srfInteriorCoincident(const AG_SURFACE* s, const agsgrid::Grid& g) {
    const int ni = s->nu + s->mu, nj = s->nv + s->mv;
    for (int j = 1; j + 1 < nj; ++j)
        for (int i = 1; i + 1 < ni; ++i) {
            const double* p = agsgrid::cp(g, s, i, j);
            std::vector<const double*> others = {agsgrid::cp(g, s, i - 1, j),
                                                 agsgrid::cp(g, s, i, j - 1)};
            // The last inner row and column also look outward, because no later point would look
            // back at them. In a 4 by 4 net, point (2, 2) is compared with (1, 2), (2, 1), (2, 3)
            // and (3, 2).
            if (j == nj - 2)
                others.push_back(agsgrid::cp(g, s, i, j + 1));
            if (i == ni - 2)
                others.push_back(agsgrid::cp(g, s, i + 1, j));
            for (const double* q : others)
                if (ag_v_eq_rel(p, q, s->dim))
                    return true;
        }
    return false;
}

// A single Bezier patch: one span each way, with the knots before node0
// equal to node0's.
bool srfSingleBezier(const AG_SURFACE* s) {
    if (s->nu != 1 || s->nv != 1)
        return false;
    // Values are compared here, not addresses, so equal knots held in separate records still pass.
    for (AG_SNODE* nd = s->node0->uprev; nd != nullptr; nd = nd->uprev)
        if (nd->u == nullptr || *nd->u != *s->node0->u)
            return false;
    for (AG_SNODE* nd = s->node0->vprev; nd != nullptr; nd = nd->vprev)
        if (nd->v == nullptr || *nd->v != *s->node0->v)
            return false;
    return true;
}

// Knots along a row (u) or column (v): no run of equal pointers longer
// than the degree (first), different pointers more than the knot tolerance
// apart (second).
void srfKnotRuns(const std::vector<AG_SNODE*>& line, bool uDir, int degree, CheckSink& s,
                 int tooLong, int tooClose, bool& stop) {
    // A multiple knot is one shared record, so multiplicity is counted by equal addresses. The
    // caller must have shown that each node of the line has a record in this direction, since the
    // values are read unchecked.
    int run = 1;
    for (size_t i = 1; i < line.size() && !stop; ++i) {
        double* a = uDir ? line[i - 1]->u : line[i - 1]->v;
        double* b = uDir ? line[i]->u : line[i]->v;
        if (a == b) {
            // With degree 3, the fourth node in a row that shares a record makes run 4 and fails.
            // If the sink lets the check go on, each further node of the same run fails again.
            if (++run > degree && s.fail(tooLong))
                stop = true;
            continue;
        }
        run = 1;
        // The difference is signed, so a knot that decreases along the line fails here as well as
        // one that lies too close.
        if (*b - *a <= kCheckKnotTol && s.fail(tooClose))
            stop = true;
    }
}

// Runs the tests in dependency order. Where a failure leaves later steps without something they
// need, the function returns whatever the sink answers; elsewhere it returns only when fail is
// true.
int srfChecks(AG_SURFACE* S, CheckSink& s) {
    if (!agobj::recordMatches(AG_SURFACE_ID, AG_POB2_ID, "AG_SURFACE", sizeof(AG_SURFACE)) &&
        s.fail(1))
        return s.result();
    if ((S->stype == 101 || S->stype == 102) && s.fail(54))
        return s.result();
    // Each entry pairs a condition with its message number. All conditions are evaluated before
    // any is reported, so they may read only the surface's own fields and must not follow a node
    // pointer.
    const int header[][2] = {
        {S->node0 == nullptr, 2},
        {S->noden == nullptr, 3},
        {S->dim < 1, 4},
        {S->mu < 1, 5},
        {S->mv < 1, 6},
        {S->nu < 1, 7},
        {S->nv < 1, 8},
        {S->ratu < -1 || S->ratu > 1, 9},
        {S->ratv < -1 || S->ratv > 1, 10},
        {S->formu < 0 || S->formu > 2, 11},
        {S->formv < 0 || S->formv > 2, 12},
        {S->stype < 0 || S->stype > 255, 13},
        {S->poleu < 0 || S->poleu > 3, 14},
        {S->polev < 0 || S->polev > 3, 15},
    };
    for (const auto& h : header)
        if (h[0] != 0 && s.fail(h[1]))
            return s.result();
    // Without these the grid cannot be walked at all.
    if (S->node0 == nullptr || S->noden == nullptr || S->mu < 1 || S->mv < 1 || S->nu < 1 ||
        S->nv < 1 || S->dim < 1)
        return s.result();
    // These are node counts, larger than the control point counts: degree 3 with one span has 6
    // columns, the first 2 of which carry no points.
    const int NU = agsgrid::uCount(S), NV = agsgrid::vCount(S);

    // The current node must be one of the grid's. The grid is visited row
    // by row from the node reached by going left and then down as far as
    // the links go, within the expected counts.
    if (S->node != nullptr) {
        // This walk runs before any link has been checked, so each loop is bounded by the expected
        // counts; otherwise a chain that closes on itself would never end.
        AG_SNODE* c = S->node0;
        for (int i = 0; i < NU && c->uprev != nullptr; ++i)
            c = c->uprev;
        for (int i = 0; i < NV && c->vprev != nullptr; ++i)
            c = c->vprev;
        bool found = false;
        AG_SNODE* rowStart = c;
        for (int r = 0; r <= NV && rowStart != nullptr && !found; ++r, rowStart = rowStart->vnext) {
            AG_SNODE* nd = rowStart;
            for (int i = 0; i <= NU && nd != nullptr && !found; ++i, nd = nd->unext)
                found = nd == S->node;
        }
        if (!found && s.fail(58))
            return s.result();
    }

    // The corner, reached both ways.
    AG_SNODE* left = agsgrid::stepLeft(S->node0, S->mu - 1);
    // For degree 3, node0 must have exactly two nodes to its left. Fewer end the walk early and
    // give 16; a further link past the second gives 17. The same rule holds downwards with mv,
    // giving 18 and 19.
    if (left == nullptr) {
        s.fail(16);
        return s.result();
    }
    if (left->uprev != nullptr) {
        s.fail(17);
        return s.result();
    }
    AG_SNODE* down = agsgrid::stepDown(S->node0, S->mv - 1);
    if (down == nullptr) {
        s.fail(18);
        return s.result();
    }
    if (down->vprev != nullptr) {
        s.fail(19);
        return s.result();
    }
    // Going down then left must reach the same node as going left then down, and that node must
    // have nothing before it in either direction.
    AG_SNODE* corner = agsgrid::stepLeft(down, S->mu - 1);
    if (corner == nullptr || corner->uprev != nullptr || corner->vprev != nullptr ||
        corner != agsgrid::stepDown(left, S->mv - 1)) {
        s.fail(20);
        return s.result();
    }

    // The u domain and the bottom row.
    bool uKnotsOk = true;
    // The flag keeps the domain test below from reading a missing knot when the sink lets the
    // check continue after 21 or 22.
    if (S->node0->u == nullptr) {
        uKnotsOk = false;
        if (s.fail(21))
            return s.result();
    }
    if (S->noden->u == nullptr) {
        uKnotsOk = false;
        if (s.fail(22))
            return s.result();
    }
    if (uKnotsOk && *S->noden->u - *S->node0->u <= 0.0 && s.fail(23))
        return s.result();
    std::vector<AG_SNODE*> bottom;
    {
        AG_SNODE* nd = corner;
        AG_SNODE* before = nullptr;
        for (int i = 0; i < NU; ++i) {
            if (nd == nullptr) {
                s.fail(27);
                return s.result();
            }
            if (nd->vprev != nullptr && s.fail(24))
                return s.result();
            // Ends the check whatever the sink answers, because srfKnotRuns reads these knots and
            // the later rows are compared with them.
            if (nd->u == nullptr) {
                s.fail(25);
                return s.result();
            }
            // Addresses are compared, not values: the nodes of one row must share a single v
            // record.
            if (nd->v != corner->v && s.fail(26))
                return s.result();
            if (nd->uprev != before && s.fail(43))
                return s.result();
            bottom.push_back(nd);
            before = nd;
            nd = nd->unext;
        }
        // Exactly NU nodes were collected, so the last must have no successor. NU is at least 1
        // here, which makes back() valid.
        if (bottom.back()->unext != nullptr) {
            s.fail(28);
            return s.result();
        }
    }
    bool stop = false;
    srfKnotRuns(bottom, true, S->mu, s, 29, 30, stop);
    if (stop)
        return s.result();

    // The v domain and the left column.
    bool vKnotsOk = true;
    if (S->node0->v == nullptr) {
        vKnotsOk = false;
        if (s.fail(31))
            return s.result();
    }
    if (S->noden->v == nullptr) {
        vKnotsOk = false;
        if (s.fail(32))
            return s.result();
    }
    if (vKnotsOk && *S->noden->v - *S->node0->v <= 0.0 && s.fail(33))
        return s.result();
    // Built like the bottom row with the directions exchanged. Its nodes later serve as the starts
    // of the remaining rows.
    std::vector<AG_SNODE*> leftColumn;
    {
        AG_SNODE* nd = corner;
        AG_SNODE* before = nullptr;
        for (int j = 0; j < NV; ++j) {
            if (nd == nullptr) {
                s.fail(37);
                return s.result();
            }
            if (nd->uprev != nullptr && s.fail(34))
                return s.result();
            if (nd->v == nullptr) {
                s.fail(35);
                return s.result();
            }
            if (nd->u != corner->u && s.fail(36))
                return s.result();
            if (nd->vprev != before && s.fail(45))
                return s.result();
            leftColumn.push_back(nd);
            before = nd;
            nd = nd->vnext;
        }
        if (leftColumn.back()->vnext != nullptr) {
            s.fail(38);
            return s.result();
        }
    }
    srfKnotRuns(leftColumn, false, S->mv, s, 39, 40, stop);
    if (stop)
        return s.result();

    // Every further row against the row below it.
    agsgrid::Grid g;
    // The bottom row is already verified, so each new row needs checking only against its
    // predecessor and its own left neighbours.
    g.rows.push_back(bottom);
    for (int j = 1; j < NV; ++j) {
        std::vector<AG_SNODE*> row;
        AG_SNODE* nd = leftColumn[static_cast<size_t>(j)];
        const std::vector<AG_SNODE*>& below = g.rows.back();
        for (int i = 0; nd != nullptr; ++i, nd = nd->unext) {
            // Must come before the lookup in below, which holds exactly NU nodes. Together with
            // the length test after the loop it keeps that true for the next row.
            if (i >= NU) {
                s.fail(46);
                return s.result();
            }
            const AG_SNODE* under = below[static_cast<size_t>(i)];
            if (nd->u != under->u && s.fail(41))
                return s.result();
            if (i > 0) {
                if (nd->v != nd->uprev->v && s.fail(42))
                    return s.result();
                // Both directions of the link are tested, so a node that can be reached but does
                // not point back is caught. row.back() exists because i is above 0.
                if ((nd->uprev != row.back() || nd->uprev->unext != nd) && s.fail(44))
                    return s.result();
            }
            if ((nd->vprev != under || under->vnext != nd) && s.fail(45))
                return s.result();
            row.push_back(nd);
        }
        if (static_cast<int>(row.size()) < NU) {
            s.fail(47);
            return s.result();
        }
        g.rows.push_back(std::move(row));
    }
    for (AG_SNODE* nd : g.rows.back())
        if (nd->vnext != nullptr && s.fail(48))
            return s.result();

    // Control points where they belong and nowhere else.
    const int c0 = S->mu - 1, r0 = S->mv - 1;
    // Remembers a missing point even if the sink lets the check go on, since the geometric tests
    // further down read the points' coordinates.
    bool pointsOk = true;
    for (int j = r0; j < NV; ++j)
        for (int i = c0; i < NU; ++i)
            if (g.at(i, j)->Pw == nullptr) {
                pointsOk = false;
                if (s.fail(49))
                    return s.result();
            }
    if (S->mu > 1)
        for (int j = 0; j < NV; ++j)
            for (int i = 0; i < c0; ++i)
                if (g.at(i, j)->Pw != nullptr && s.fail(56))
                    return s.result();
    if (S->mv > 1)
        for (int j = 0; j < r0; ++j)
            for (int i = 0; i < NU; ++i)
                if (g.at(i, j)->Pw != nullptr && s.fail(57))
                    return s.result();
    if (!pointsOk)
        return s.result();

    // Relaxation drops the side test and the G1 test from the plain check only; a report runs both
    // regardless of the setting.
    const bool relaxed = !s.report() && ag_chk_srf_relax_on();
    if (!relaxed && srfSidesCoincident(S, g) && s.fail(50))
        return s.result();
    if (srfInteriorCoincident(S, g) && s.fail(51))
        return s.result();
    if (S->stype == 10 && (S->mu != 3 || S->mv != 3) && s.fail(53))
        return s.result();
    // Types 101 and 102 have already failed with 54 near the top, so they get this far only when
    // the sink allowed it to continue.
    if (S->stype >= 101 && S->stype <= 104 && !srfSingleBezier(S) && s.fail(52))
        return s.result();
    // Continuity across knots is a property of normals: only a surface in
    // space has them.
    if (!relaxed && S->dim == 3 && !ag_is_g1(S))
        s.fail(55);
    return s.result();
}

} // namespace

namespace agsrfclass {

int check(void* ob) {
    CheckSink s(ob, false, 0);
    return srfChecks(static_cast<AG_SURFACE*>(ob), s);
}

int checkReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return srfChecks(static_cast<AG_SURFACE*>(ob), s);
}

// Gives 0 for equal surfaces, otherwise the number of the first difference found. Two surfaces
// that both lack node0 give 0 without their header fields being compared.
int compare(void* a, void* b) {
    auto* A = static_cast<AG_SURFACE*>(a);
    auto* B = static_cast<AG_SURFACE*>(b);
    // Both boxes are computed and set aside, so that whether either was
    // computed before does not matter; the boxes are not compared.
    box(A);
    box(B);
    AG_BOX* boxA = A->box;
    AG_BOX* boxB = B->box;
    A->box = nullptr;
    B->box = nullptr;
    int r = 0;
    if ((A->node0 == nullptr) != (B->node0 == nullptr)) {
        r = 1;
    } else if (A->node0 != nullptr) {
        const int fields[][2] = {{A->dim, B->dim},     {A->stype, B->stype}, {A->mu, B->mu},
                                 {A->mv, B->mv},       {A->nu, B->nu},       {A->nv, B->nv},
                                 {A->ratu, B->ratu},   {A->ratv, B->ratv},   {A->formu, B->formu},
                                 {A->formv, B->formv}, {A->poleu, B->poleu}, {A->polev, B->polev}};
        // The order of the pairs fixes the message: dim at index 0 gives 2, mu at index 2 gives 4,
        // polev at index 11 gives 13. A new pair must keep to the numbering of the message table.
        for (int i = 0; i < 12 && r == 0; ++i)
            if (fields[i][0] != fields[i][1])
                r = 2 + i;
        AG_SNODE* rowA = agsgrid::corner(A);
        AG_SNODE* rowB = agsgrid::corner(B);
        if (r == 0 && (rowA == nullptr || rowB == nullptr))
            r = 1;
        const int width =
            agsgrid::width(A) > agsgrid::width(B) ? agsgrid::width(A) : agsgrid::width(B);
        // Rows are followed by their links, not by counts, so both grids must end in null links.
        // One grid running out of rows first gives 17; a row ending first gives 16.
        while (r == 0 && (rowA != nullptr || rowB != nullptr)) {
            if (rowA == nullptr || rowB == nullptr) {
                r = 17;
                break;
            }
            AG_SNODE* na = rowA;
            AG_SNODE* nb = rowB;
            while (r == 0 && (na != nullptr || nb != nullptr)) {
                if (na == nullptr || nb == nullptr) {
                    r = 16;
                    break;
                }
                // Both points missing is a match, as for the nodes left of and below node0. Points
                // are tested before knots, so a node differing in both gives 18. Knots are
                // compared by value, since two surfaces hold separate records.
                if ((na->Pw == nullptr) != (nb->Pw == nullptr) ||
                    (na->Pw != nullptr && !ag_v_eq_rel(na->Pw, nb->Pw, width)))
                    r = 18;
                else if (na->u == nullptr || nb->u == nullptr || !ag_v_eq_rel(na->u, nb->u, 1))
                    r = 19;
                else if (na->v == nullptr || nb->v == nullptr || !ag_v_eq_rel(na->v, nb->v, 1))
                    r = 20;
                na = na->unext;
                nb = nb->unext;
            }
            rowA = rowA->vnext;
            rowB = rowB->vnext;
        }
    }
    // Every outcome has to pass through here to hand the boxes back to their surfaces, which is
    // why the loops above break instead of returning.
    A->box = boxA;
    B->box = boxB;
    return r;
}

} // namespace agsrfclass
