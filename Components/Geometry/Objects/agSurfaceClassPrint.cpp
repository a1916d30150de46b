/*
 * Prints a surface as readable text in rising detail: the header values, then the box and knot
 * vectors, then the control points. The small text functions turn the stored codes into words, and
 * print calls them while writing the header. Nodes are reached through the grid helpers, and a
 * grid that cannot be followed ends the output with a message and -1.
 */
#include "Components/Geometry/Objects/agSurfaceClassPrivate.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Objects/agSurfaceGridPrivate.h"

namespace {

const char* srfTypeName(int stype) {
    switch (stype) {
    case 0:
        return "nothing special";
    case 1:
        return "PLANE";
    case 2:
        return "CYLINDER";
    case 3:
        return "CONE";
    case 4:
        return "SPHERE";
    case 5:
        return "TORUS";
    case 6:
        return "SRF_REV";
    case 7:
        return "SRF_TAB_CYL";
    case 8:
        return "SRF_RULED";
    case 9:
        return "SRF_GEN_QUAD";
    case 10:
        return "SRF_C2_CUBIC";
    case 21:
        return "PLNQUAD";
    case 30:
        return "TRISRF";
    case 101:
        return "POWER";
    case 102:
        return "POWER01";
    case 103:
        return "BEZIER";
    case 104:
        return "BEZIER01";
    case 105:
        return "POWER_STD";
    default:
        return "?UNKNOWN?";
    }
}

// The texts close the parenthesis and the line that print opens in its format string, so the two
// must be changed together. The form and pole texts work the same way.
const char* srfRationalText(int rat) {
    switch (rat) {
    case -1:
        return "homogeneous rational)\n";
    case 0:
        return "not rational)\n";
    case 1:
        return "non-homogeneous rational)\n";
    default:
        return "Illegal value)\n";
    }
}

const char* srfFormText(int form) {
    switch (form) {
    case 0:
        return "open)\n";
    case 1:
        return "closed)\n";
    case 2:
        return "closed with periodic control data)\n";
    default:
        return "Illegal value)\n";
    }
}

const char* srfPoleText(int pole, bool u) {
    static const char* const kU[] = {"umin and umax edges nonsingular)\n", "umin edge singular)\n",
                                     "umax edge singular)\n", "umin and umax edges singular)\n"};
    static const char* const kV[] = {"vmin and vmax edges nonsingular)\n", "vmin edge singular)\n",
                                     "vmax edge singular)\n", "vmin and vmax edges singular)\n"};
    // The check comes before the lookup because both tables have just four entries. The codes add
    // up: 1 is the lower edge, 2 the upper, 3 both.
    if (pole < 0 || pole > 3)
        return "Illegal value)\n";
    return u ? kU[pole] : kV[pole];
}

// The distinct knots of a row (u) or column (v) with their multiplicities,
// five to a line; -1 when the line is shorter than expected.
int srfPrintKnots(AG_SNODE* start, bool uDir, int expected) {
    ag_print_text(uDir ? "u knot vector (multiplicity) value\n"
                       : "v knot vector (multiplicity) value\n");
    AG_SNODE* nd = start;
    int count = 0;
    int entries = 0;
    while (nd != nullptr && count < expected) {
        double* k = uDir ? nd->u : nd->v;
        int mult = 0;
        // Equal knots share one stored value, so a run is recognized by its pointer and not by
        // comparing numbers. Knots 0, 0, 0, 1, 2, 2, 2 print as (3) 0, (1) 1, (3) 2. The expected
        // count also ends a run, which keeps the walk from going past the knot vector.
        while (nd != nullptr && count < expected && (uDir ? nd->u : nd->v) == k) {
            ++mult;
            ++count;
            nd = uDir ? nd->unext : nd->vnext;
        }
        ag_printf("(%d) %g", mult, k != nullptr ? *k : 0.0);
        ++entries;
        ag_print_text(entries % 5 == 0 ? "\n" : "   ");
    }
    // After a multiple of five entries the line has already been ended by the loop.
    if (entries % 5 != 0)
        ag_print_text("\n");
    if (count < expected) {
        ag_print_text(uDir ? "Not enough u knots\n" : "Not enough v knots\n");
        return -1;
    }
    return 0;
}

} // namespace

namespace agsrfclass {

// Kind 0 prints nothing, 1 the header, 2 also the box and knots, and any other value the control
// points as well. The result is 0 unless the grid turns out to be damaged.
int print(void* ob, int kind) {
    auto* S = static_cast<AG_SURFACE*>(ob);
    if (kind == 0)
        return 0;
    ag_printf("dimension: %d\n", S->dim);
    ag_printf("u degree %d  u spans %d\n", S->mu, S->nu);
    ag_printf("v degree %d  v spans %d\n", S->mv, S->nv);
    ag_printf("->ratu  %d  (%s", S->ratu, srfRationalText(S->ratu));
    ag_printf("->ratv  %d  (%s", S->ratv, srfRationalText(S->ratv));
    ag_printf("surface type: %d (%s)\n", S->stype, srfTypeName(S->stype));
    ag_printf("->formu %d  (%s", S->formu, srfFormText(S->formu));
    ag_printf("->formv %d  (%s", S->formv, srfFormText(S->formv));
    ag_printf("->poleu %d  (%s", S->poleu, srfPoleText(S->poleu, true));
    ag_printf("->polev %d  (%s", S->polev, srfPoleText(S->polev, false));
    if (kind == 1)
        return 0;
    if (S->box != nullptr)
        ag_box_print(S->box, S->dim);
    // A surface without nodes is not an error: the header and box are all there is to print.
    if (S->node0 == nullptr)
        return 0;
    AG_SNODE* corner = agsgrid::corner(S);
    if (corner == nullptr || S->nu < 1 || S->nv < 1) {
        ag_print_text("This surface data structure contains errors.\n");
        return -1;
    }
    // The knot walk starts at the grid corner instead of node0. A short u vector ends the output
    // before v is printed.
    if (srfPrintKnots(corner, true, agsgrid::uCount(S)) != 0 ||
        srfPrintKnots(corner, false, agsgrid::vCount(S)) != 0)
        return -1;
    if (kind == 2)
        return 0;
    agsgrid::Grid g;
    if (!agsgrid::gridOf(S, g)) {
        ag_print_text("This surface data structure contains errors.\n");
        return -1;
    }
    ag_print_text("\nControl points\n\n");
    const int ni = S->nu + S->mu, nj = S->nv + S->mv;
    const int width = agsgrid::width(S);
    // Rows run from the highest v index down, so v grows upwards on the page. Each row prints its
    // index pairs first, then one line per stored coordinate; both formats are 12 characters wide
    // for ordinary values, which keeps a point's numbers below its indices.
    for (int j = nj - 1; j >= 0; --j) {
        for (int i = 0; i < ni; ++i)
            ag_printf("(%3d,%3d )  ", i, j);
        ag_print_text("\n");
        for (int k = 0; k < width; ++k) {
            for (int i = 0; i < ni; ++i) {
                const double* P = agsgrid::cp(g, S, i, j);
                // A missing control point shows as zeros, so that the columns stay aligned.
                ag_printf("%10g  ", P != nullptr ? P[k] : 0.0);
            }
            ag_print_text("\n");
        }
        ag_print_text("\n");
    }
    return 0;
}

} // namespace agsrfclass
