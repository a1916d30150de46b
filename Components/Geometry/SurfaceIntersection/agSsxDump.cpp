/*
 * Prints the intersection engine's records as indented text through ag_printf and ag_print_text,
 * for reading while debugging. Larger dumps are built from smaller ones: the working record leads
 * to its A nodes, their A/B pairs, and each pair's rings of points, common normals and inactive
 * points. The rings go through one bounded walker, which also numbers the records for the
 * headings. The functions keep no state between calls and assign to none of the records they
 * print. A null argument gives either a short line saying so or no output, depending on the
 * function.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxDump.h"

#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agVeData.h"

#include <cstdio>
#include <string>

namespace {

// Records a ring walk visits at most: longer rings are taken as broken.
constexpr int kSsxDumpMaxRing = 1 << 22;

// Calls f(record, position from 1) for every record of a ring that ends
// at its head or at null.
template <class T, class F> void ssxDumpEach(const T* head, F f) {
    // The head is compared only after the step to the next record, so a ring of one is visited
    // once and a ring of three gets positions 1, 2, 3. A null head makes no call. The link is read
    // after f returns, so f must leave the record in place. The limit of 1 << 22, or 4194304
    // records, ends a walk whose links loop without coming back to the head.
    const T* r = head;
    for (int i = 1; r != nullptr && i <= kSsxDumpMaxRing; ++i) {
        f(r, i);
        r = r->next;
        if (r == head)
            break;
    }
}

// Returns a string rather than the local buffer, so the text outlives this call. Callers pass
// c_str() of the temporary directly as a label, which is valid until that full expression ends. A
// 32-bit int needs at most 12 characters with sign and terminator, as in -2147483648, so 16 are
// enough.
std::string ssxDumpNumber(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", i);
    return buf;
}

// A side with no patch prints nothing, so the span heading written by ag_ssx_dump_point is then
// followed directly by the next output. The flags share one line, which the final newline closes.
void ssxDumpSide(const AG_SSX_SIDE& s) {
    if (s.patch == nullptr)
        return;
    ag_ssx_dump_values("      pV ", s.pV, 2);
    ag_ssx_dump_values("      dpV", s.dpV, 2);
    ag_printf("      sing: %d", s.sing);
    ag_printf("  pc_on_s: %d", s.pc_on_s);
    ag_printf("  udir: %d", s.udir);
    ag_printf("  vdir: %d", s.vdir);
    ag_printf("  lhs: %d", s.lhs);
    ag_printf("  rhs: %d", s.rhs);
    ag_print_text("\n");
}

// One box corner pair: the minimum under its label, the maximum under a
// blank label of the same width.
void ssxDumpBox(const char* label, const AG_BOX* box) {
    // Both corners are needed, because a box with only one of them set is left out whole. The
    // blank label below is 14 characters wide, the same as the uvboxa and uvboxb labels, which
    // keeps the two corners in one column.
    if (box == nullptr || box->min == nullptr || box->max == nullptr)
        return;
    ag_ssx_dump_values(label, box->min, 2);
    ag_ssx_dump_values("              ", box->max, 2);
}

void ssxDumpXcs(const AG_XCSD* r) {
    ag_print_text("\n");
    // The format gives 15 significant digits in a left-aligned field of 21, exactly the width of a
    // negative value with a two-digit exponent, such as -1.23456789012345e-01.
    ag_printf("        t: %-21.14e\n", r->t);
    ag_printf("        u: %-21.14e\n", r->uv[0]);
    ag_printf("        v: %-21.14e\n", r->uv[1]);
    ag_printf("        C[0]: %-21.14e\n", r->C[0]);
    ag_printf("        C[1]: %-21.14e\n", r->C[1]);
    ag_printf("        C[2]: %-21.14e\n", r->C[2]);
    ag_printf("        S[0]: %-21.14e\n", r->S[0]);
    ag_printf("        S[1]: %-21.14e\n", r->S[1]);
    ag_printf("        S[2]: %-21.14e\n", r->S[2]);
    ag_printf("        dist: %-21.14e\n", r->dist);
    ag_printf("        atkn .. t: %d, u: %d, v: %d\n", r->at_t_knot, r->at_u_knot, r->at_v_knot);
    ag_printf("        md .. CSu: %d, CSv: %d, SC: %d\n", r->md_C_to_su, r->md_C_to_sv,
              r->md_S_to_C);
    ag_printf("        parallel: %d, from: %d, to: %d\n", r->parallel, r->from, r->to);
}

// Lists one tree leaf by leaf, with the leaf pairs under each leaf and the boundary segments under
// each pair. The flag treeA only picks the wording, since both trees have the same node type, so
// it must match the root passed in.
void ssxDumpTree(const AG_BISPAN_NODE* root, bool treeA) {
    ag_print_text(treeA ? "\nLooping over treeA's leaves\n" : "\nLooping over treeB's leaves\n");
    // The cast is there only to call the leaf walker; the loop itself just reads the nodes. A null
    // root skips the walk and leaves the heading alone.
    auto* leaf =
        root != nullptr ? ag_bispan_first_leaf(const_cast<AG_BISPAN_NODE*>(root)) : nullptr;
    // The guard bounds the leaf chain in the same way as a ring, so wrongly linked leaves cannot
    // keep the dump running forever.
    for (int guard = 0; leaf != nullptr && guard < kSsxDumpMaxRing; ++guard) {
        // The corner holds pointers to its u and v values, so three pointers are tested before the
        // two reads. A leaf without a full corner loses its heading line, but its pairs are still
        // listed below.
        if (leaf->corner != nullptr && leaf->corner->u != nullptr && leaf->corner->v != nullptr)
            ag_printf(treeA ? "\n  nodeA: u = %-21.14e, v = %-21.14e\n"
                            : "\n  nodeB: u = %-21.14e, v = %-21.14e\n",
                      *leaf->corner->u, *leaf->corner->v);
        int pairs = 0;
        // Pairs form a list that ends at null, not a ring tested against its head. The count
        // therefore serves only to stop a list that links back into itself.
        for (const AG_LEAF_PAIR* p = leaf->pairs; p != nullptr && pairs < kSsxDumpMaxRing;
             p = p->next, ++pairs) {
            const AG_SNODE* c = p->tnode != nullptr ? p->tnode->corner : nullptr;
            if (c != nullptr && c->u != nullptr && c->v != nullptr)
                ag_printf(treeA ? "\n    tnodeB: u = %-21.14e, v = %-21.14e\n"
                                : "\n    tnodeA: u = %-21.14e, v = %-21.14e\n",
                          *c->u, *c->v);
            // Each pair keeps four separate rings, one for each edge of this leaf. Empty ones are
            // skipped without a line, so an edge missing from the output had no segments recorded
            // in this pair.
            for (int j = 0; j < 4; ++j) {
                if (p->rings[j] == nullptr)
                    continue;
                ag_printf(treeA ? "\n      edge %d of nodeA vs tnodeB\n"
                                : "\n      edge %d of nodeB vs tnodeA\n",
                          j);
                ssxDumpEach(p->rings[j], [](const AG_XCSD* r, int) { ssxDumpXcs(r); });
            }
        }
        leaf = ag_bispan_next_leaf(leaf);
    }
}

} // namespace

// Every value goes on a line of its own and a blank line closes the group. A null array prints
// just the label, and a single number can be passed by address with n = 1. Fifteen significant
// digits do not always identify a double: 0.1 + 0.2 shows as 0.3, so two values that print alike
// may still differ in the last bits.
void ag_ssx_dump_values(const char* label, const double* values, int n) {
    ag_printf("%s: ", label != nullptr ? label : "");
    for (int i = 0; values != nullptr && i < n; ++i)
        ag_printf(" %.15g\n", values[i]);
    ag_print_text("\n");
}

// Writes no newline, which lets ag_ssx_dump_segments put eps and ftol on one line.
void ag_ssx_dump_value(double value) {
    ag_printf("%.15g", value);
}

// The label fills the heading, usually with the record's position in its ring, or with ssxd0 and
// ssxd1 when the ends of an unfinished segment are shown. A null label is replaced by empty text,
// since passing null for %s is undefined.
void ag_ssx_dump_point(const AG_SSX_POINT* p, const char* label) {
    if (p == nullptr) {
        ag_print_text("    ssxd is null\n");
        return;
    }
    ag_printf("\n   span/span data  %s\n", label != nullptr ? label : "");
    ag_printf("   V_id %d", p->V_id);
    ag_printf("   ss_tan %d", p->ss_tan);
    ag_printf("   s_e_i %d\n", p->s_e_i);
    ag_ssx_dump_values("   V ", p->V, 3);
    ag_ssx_dump_values("   dV", p->dV, 3);
    ag_printf("   m_seg? %d", p->m_seg);
    ag_print_text("\n");
    ag_print_text("   point data span A :\n");
    ssxDumpSide(p->sideA);
    ag_print_text("   point data span B :\n");
    ssxDumpSide(p->sideB);
}

void ag_ssx_dump_pseg(const AG_PSEG* pseg, int number) {
    if (pseg == nullptr)
        return;
    ag_printf("\n   point segment # %d", number);
    ag_printf("   lhsA, rhsA, lhsB, rhsB: %d  %d  %d  %d\n", pseg->lhsA, pseg->rhsA, pseg->lhsB,
              pseg->rhsB);
    // The walk starts at the segment's first point and stops at null or on returning to that
    // point, so open chains and closed rings are both printed in full.
    ssxDumpEach(static_cast<const AG_SSX_POINT*>(pseg->ssxd0), [](const AG_SSX_POINT* p, int i) {
        ag_ssx_dump_point(p, ssxDumpNumber(i).c_str());
    });
}

void ag_ssx_dump_segments(const AG_XSS_HEADER* h, const char* label) {
    if (h == nullptr)
        return;
    ag_printf("Surface/surface inters. segment data for %s\n", label != nullptr ? label : "");
    // A header without segments ends here, before the tolerances, so their absence from the output
    // does not mean they are unset.
    if (h->pseg0 == nullptr) {
        ag_print_text("no point segments\n");
        return;
    }
    ag_print_text("eps  = ");
    ag_ssx_dump_value(h->eps);
    ag_print_text(" ftol = ");
    ag_ssx_dump_value(h->ftol);
    ag_print_text("\n");
    ag_print_text("point segments:\n");
    ssxDumpEach(static_cast<const AG_PSEG*>(h->pseg0),
                [](const AG_PSEG* s, int i) { ag_ssx_dump_pseg(s, i); });
}

// Reports segments whose two ends do not account for each other, then a total. A header with no
// segments returns silently, so the line saying that none are unfinished appears only when at
// least one segment was checked.
void ag_ssx_dump_unfinished(const AG_XSS_HEADER* h) {
    if (h == nullptr || h->pseg0 == nullptr)
        return;
    int count = 0;
    ssxDumpEach(static_cast<const AG_PSEG*>(h->pseg0), [&count](const AG_PSEG* s, int i) {
        const auto* p0 = static_cast<const AG_SSX_POINT*>(s->ssxd0);
        const auto* p1 = static_cast<const AG_SSX_POINT*>(s->ssxd1);
        // A missing end counts as unfinished but has no pair of points to show. The return leaves
        // the lambda for this segment only, and the walk goes on with the next.
        if (p0 == nullptr || p1 == nullptr) {
            ag_printf("\npoint segment %d has null end xssd\n", i);
            ++count;
            return;
        }
        // A segment is finished when both ends carry the same V_id, or when its first end has
        // s_e_i -2 and its last has 2. For example, V_id 3 and 7 with s_e_i -2 and 2 pass, while
        // -2 and 0 are reported. The order matters: 2 first and -2 last is reported as well.
        if (p0->V_id != p1->V_id && !(p0->s_e_i == -2 && p1->s_e_i == 2)) {
            ag_printf("\npoint segment # %d is unfinished:\n", i);
            ag_ssx_dump_point(p0, "ssxd0");
            ag_ssx_dump_point(p1, "ssxd1");
            ++count;
        }
    });
    if (count != 0)
        ag_printf("\nTotal of %d unfinished point segments\n", count);
    else
        ag_print_text("  No unfinished point segments\n");
}

void ag_ssx_dump_point_ring(const AG_SSX_POINT* ring) {
    if (ring == nullptr) {
        ag_print_text("  ssxd loop is null\n");
        return;
    }
    ag_print_text("\n  intersection points\n");
    // The number in each heading is the position counted from the given head, not a stored
    // identifier, so it changes when the ring is entered at another record.
    ssxDumpEach(
        ring, [](const AG_SSX_POINT* p, int i) { ag_ssx_dump_point(p, ssxDumpNumber(i).c_str()); });
}

void ag_ssx_dump_cnorm_ring(const AG_CNORM* ring) {
    if (ring == nullptr) {
        ag_print_text("  cnorm loop is null\n");
        return;
    }
    ag_print_text("\n  common normal points\n");
    ssxDumpEach(ring,
                [](const AG_CNORM* c, int i) { ag_ssx_dump_cnorm(c, ssxDumpNumber(i).c_str()); });
}

void ag_ssx_dump_inactive_ring(const AG_INACTIVE_PT* ring) {
    if (ring == nullptr) {
        ag_print_text("  inactive point loop is null\n");
        return;
    }
    ag_print_text("\n  inactive points\n");
    ssxDumpEach(ring, [](const AG_INACTIVE_PT* p, int i) {
        ag_ssx_dump_inactive(p, ssxDumpNumber(i).c_str());
    });
}

// A null record prints nothing, unlike a null ring, which gets a line of its own from
// ag_ssx_dump_cnorm_ring.
void ag_ssx_dump_cnorm(const AG_CNORM* c, const char* label) {
    if (c == nullptr)
        return;
    ag_printf("    common normal data  %s\n", label != nullptr ? label : "");
    ag_printf("      V_id %d", c->V_id);
    ag_printf("      samedir %d", c->samedir);
    // The address of the scalar is passed as an array of one, which gives it the same layout and
    // digits as the vectors below.
    ag_ssx_dump_values("      dist ", &c->dist, 1);
    ag_ssx_dump_values("        Va ", c->Va, 3);
    ag_ssx_dump_values("        Vb ", c->Vb, 3);
    ag_ssx_dump_values("        Na ", c->Na, 3);
    ag_ssx_dump_values("        Nb ", c->Nb, 3);
    ag_ssx_dump_values("       pVa ", c->pVa, 2);
    ag_ssx_dump_values("       pVb ", c->pVb, 2);
    ag_ssx_dump_values("       uva ", c->uva, 2);
    ag_ssx_dump_values("       uvb ", c->uvb, 2);
    // The boxes are optional: ssxDumpBox drops the label too when a box or one of its corners is
    // null.
    ssxDumpBox("       uvboxa ", c->uvboxa);
    ssxDumpBox("       uvboxb ", c->uvboxb);
}

void ag_ssx_dump_inactive(const AG_INACTIVE_PT* p, const char* label) {
    if (p == nullptr)
        return;
    ag_printf("    inactive point data  %s\n", label != nullptr ? label : "");
    // The type printed here is the level that ag_ssx_nearest_by_level compares, where 0 is never
    // picked.
    ag_printf("      V_id = %d  type = %d\n", p->V_id, p->type);
    ag_ssx_dump_values("      dist ", &p->dist, 1);
    ag_printf("      cornerA = %d  edgeA = %d  singA = %d\n", p->cornerA, p->edgeA, p->singA);
    ag_printf("      cornerB = %d  edgeB = %d  singB = %d\n", p->cornerB, p->edgeB, p->singB);
    ag_ssx_dump_values("      Va ", p->Va, 3);
    ag_ssx_dump_values("      Vb ", p->Vb, 3);
    ag_ssx_dump_values("     pVa ", p->pVa, 2);
    ag_ssx_dump_values("     pVb ", p->pVb, 2);
}

void ag_ssx_dump_spab(const AG_SSX_SPAB* pair, const char* label) {
    if (pair == nullptr) {
        ag_print_text("  spAspB is null\n");
        return;
    }
    // The heading is left open here and completed by the next call, so nothing may be printed
    // between the two.
    ag_printf("  spanA/spanB  %s", label != nullptr ? label : "");
    ag_print_text("  for node B\n");
    // Each of the three ring dumps writes its own line for a null ring, so a pair always shows
    // three sections in this order.
    ag_ssx_dump_point_ring(pair->points);
    ag_ssx_dump_cnorm_ring(pair->cnorms);
    ag_ssx_dump_inactive_ring(pair->inactive);
}

void ag_ssx_dump_spana(const AG_SSX_SPANA* node, const char* label) {
    if (node == nullptr) {
        ag_print_text(" spAspd is null\n");
        return;
    }
    ag_printf("srf/srf spanA/span  %s\n", label != nullptr ? label : "");
    ag_print_text("  node A\n");
    // An A node without pairs is still listed, which tells it apart from a node that is not in the
    // ring at all.
    if (node->pairs == nullptr) {
        ag_print_text("  no nodeB nodes\n");
        return;
    }
    ssxDumpEach(node->pairs,
                [](const AG_SSX_SPAB* p, int i) { ag_ssx_dump_spab(p, ssxDumpNumber(i).c_str()); });
}

// Prints the working record from the outside in: first the points not yet placed in any span pair,
// then the global common normals, then the tree of A nodes.
void ag_ssx_dump_data(const AG_SSX_WORK* work, const char* label) {
    if (work == nullptr)
        return;
    ag_printf("Surface bispan intersection data for %s\n", label != nullptr ? label : "");
    if (work->points != nullptr) {
        ag_print_text("undistributed ssxd points\n");
        ag_ssx_dump_point_ring(work->points);
    } else {
        ag_print_text("no undistributed ssxds\n");
    }
    // State -1 means the special case does not apply and 0 that it has not been computed yet. Only
    // for other states is the ring consulted, where null means that the search found nothing. A
    // record without a holder prints no line for this part.
    if (const AG_CNORM_HOLDER* g = work->holder) {
        if (g->state == -1) {
            ag_print_text("no global common normal points; not special case\n");
        } else if (g->state == 0) {
            ag_print_text("special case global cnorms not yet computed\n");
        } else if (g->ring != nullptr) {
            ag_print_text("special case global cnorms\n");
            ag_ssx_dump_cnorm_ring(g->ring);
        } else {
            ag_print_text("no special case global cnorms were found\n");
        }
    }
    // The return skips only the node walk, as everything above has already been printed.
    if (work->spans == nullptr) {
        ag_print_text("no nodeA nodes\n");
        return;
    }
    ssxDumpEach(work->spans, [](const AG_SSX_SPANA* n, int i) {
        ag_ssx_dump_spana(n, ssxDumpNumber(i).c_str());
    });
}

void ag_ssx_dump_poncrv(const AG_POINT_ON_CURVE* p) {
    if (p == nullptr) {
        ag_print_text("          NULL point on curve\n");
        return;
    }
    ag_printf("             at_knot: %d\n", p->at_knot);
    // Each flag guards its own group of fields. A zero at_knot hides s, S and dS, and a zero perp
    // hides t, T and dT, so values that the flags do not vouch for are not shown. Both groups can
    // appear for the same record.
    if (p->at_knot != 0) {
        ag_ssx_dump_values("             s:", &p->s, 1);
        ag_ssx_dump_values("             S", p->S, 3);
        ag_ssx_dump_values("             dS", &p->dS, 1);
    }
    ag_printf("             perp: %d\n", p->perp);
    if (p->perp != 0) {
        ag_ssx_dump_values("             t:", &p->t, 1);
        ag_ssx_dump_values("             T", p->T, 3);
        ag_ssx_dump_values("             dT", &p->dT, 1);
    }
}

void ag_ssx_dump_ponsrf(const AG_POINT_ON_SURFACE* p) {
    if (p == nullptr) {
        ag_print_text("\n          NULL point on surface\n");
        return;
    }
    ag_printf("          at_u_knot: %d\n", p->uflag);
    // The three flags are independent: a u-knot result, a v-knot result and a perpendicular foot
    // can all be present. The two knot cases each hold a point-on-curve record by value, so their
    // addresses are never null.
    if (p->uflag != 0) {
        ag_ssx_dump_values("          u:", &p->u, 1);
        ag_print_text("          point on curve data at u-knot:\n");
        ag_ssx_dump_poncrv(&p->uside);
    }
    ag_printf("          at_v_knot: %d\n", p->vflag);
    if (p->vflag != 0) {
        ag_ssx_dump_values("          v:", &p->v, 1);
        ag_print_text("          point on curve data at v-knot:\n");
        ag_ssx_dump_poncrv(&p->vside);
    }
    ag_printf("          perp: %d\n", p->sflag);
    if (p->sflag != 0) {
        ag_ssx_dump_values("          uv", p->uv, 2);
        ag_ssx_dump_values("          P", p->S, 3);
        ag_ssx_dump_values("          dP", &p->dist, 1);
    }
}

void ag_ssx_dump_ccxd_ring(const AG_CCXD* ring) {
    if (ring == nullptr) {
        ag_print_text("          NULL c/c intersection\n");
        return;
    }
    ssxDumpEach(ring, [](const AG_CCXD* r, int) {
        // The addresses of the record and its neighbours are printed so that links can be followed
        // by hand: in a sound ring, the next address of one record equals the ccxd address of the
        // following one, whose prev points back.
        ag_printf("\n          ccxd: %p\n", static_cast<const void*>(r));
        ag_printf("          next: %p\n", static_cast<const void*>(r->next));
        ag_printf("          prev: %p\n", static_cast<const void*>(r->prev));
        ag_ssx_dump_values("          s", &r->s, 1);
        ag_ssx_dump_values("          t", &r->t, 1);
        ag_ssx_dump_values("          A", r->A, 3);
        ag_ssx_dump_values("          B", r->B, 3);
        ag_ssx_dump_values("          dist:", &r->dist, 1);
        ag_printf("          at_s_knot: %d\n", r->at_s_knot);
        ag_printf("          at_t_knot: %d\n", r->at_t_knot);
        ag_printf("          md_A_to_B: %d\n", r->md_A_to_B);
        ag_printf("          md_B_to_A: %d\n", r->md_B_to_A);
        ag_printf("          parallel: %d\n", r->parallel);
        ag_printf("          from: %d\n", r->from);
        ag_printf("          to: %d\n", r->to);
    });
}

// Walks the four nested levels UA, VA, UB and VB, counting every record on the way, and ends with
// a memory summary. The counting runs whatever verbose is, which controls only the detail lines. A
// null structure gives a summary of zeros.
void ag_ssx_dump_ve(const AG_VE_DATA* ve, int verbose) {
    const bool v = verbose != 0;
    // The counters belong to the whole walk and are not reset per parent. If the first UA record
    // has three VA records, the first VA under the second UA is numbered 4.
    int nUA = 0, nVA = 0, nUB = 0, nVB = 0, nPonCrv = 0, nPonSrf = 0, nCcxd = 0;
    if (v) {
        ag_print_text("\nV/E data structure\n\n");
        ag_printf("Root UA node: %p\n", ve != nullptr ? static_cast<const void*>(ve->ua) : nullptr);
        ag_printf("Current leaf: %p\n\n",
                  ve != nullptr ? static_cast<const void*>(ve->leaf) : nullptr);
    }
    // A missing knot pointer reads as 0, so a printed 0 can mean either a knot at zero or no knot
    // at all.
    auto knot = [](const double* k) { return k != nullptr ? *k : 0.0; };
    const AG_VE_NODE* root = ve != nullptr ? ve->ua : nullptr;
    ssxDumpEach(root, [&](const AG_VE_NODE* ua, int) {
        ++nUA;
        if (v) {
            const double k = knot(ua->knot);
            ag_print_text("\n");
            ag_printf("******** UA RECORD #%d *********\n", nUA);
            ag_ssx_dump_values("knot:", &k, 1);
            ag_printf("first VA: %p\n\n", ua->child);
        }
        ssxDumpEach(static_cast<const AG_VE_NODE*>(ua->child), [&](const AG_VE_NODE* va, int) {
            ++nVA;
            if (v) {
                const double k = knot(va->knot);
                ag_print_text("\n");
                ag_printf("  ******** VA RECORD #%d *********\n", nVA);
                ag_ssx_dump_values("knot:", &k, 1);
                ag_printf("  first UB: %p\n\n", va->child);
            }
            ssxDumpEach(static_cast<const AG_VE_NODE*>(va->child), [&](const AG_VE_NODE* ub, int) {
                ++nUB;
                if (v) {
                    ag_print_text("\n");
                    ag_printf("    ******** UB RECORD #%d *********\n", nUB);
                    ag_printf("    knot: %f\n", knot(ub->knot));
                    ag_printf("    first VB: %p\n\n", ub->child);
                }
                ssxDumpEach(static_cast<const AG_VE_VB*>(ub->child), [&](const AG_VE_VB* vb, int) {
                    ++nVB;
                    // The states are read through ag_ve_state and compared with 0 before the
                    // matching pointer is used. A result is printed and counted only when its
                    // state is non-zero and its pointer is set.
                    const int qVASB = ag_ve_state(vb, AG_VE_Q_VASB);
                    const int qVBSA = ag_ve_state(vb, AG_VE_Q_VBSA);
                    if (v) {
                        const double k = knot(vb->knot);
                        ag_print_text("\n");
                        ag_printf("      ******** VB RECORD #%d *********\n", nVB);
                        ag_ssx_dump_values("      knot:", &k, 1);
                        ag_print_text("\n");
                        ag_printf("      q_VASB, q_VBSA: %d %d\n", qVASB, qVBSA);
                    }
                    if (qVASB != 0 && vb->VAonSB != nullptr) {
                        if (v) {
                            ag_print_text("      VAonSB: \n");
                            ag_ssx_dump_ponsrf(vb->VAonSB);
                        }
                        ++nPonSrf;
                    }
                    if (qVBSA != 0 && vb->VBonSA != nullptr) {
                        if (v) {
                            ag_print_text("      VBonSA: \n");
                            ag_ssx_dump_ponsrf(vb->VBonSA);
                        }
                        ++nPonSrf;
                    }
                    int qVAEB[2], qVBEA[2];
                    for (int i = 0; i < 2; ++i) {
                        // Consecutive states lie two apart, hence the factor 2: index 1 is read at
                        // the base code plus 2.
                        qVAEB[i] = ag_ve_state(vb, AG_VE_Q_VAEB + 2 * i);
                        qVBEA[i] = ag_ve_state(vb, AG_VE_Q_VBEA + 2 * i);
                    }
                    if (v) {
                        ag_printf("      q_VAEB: %d %d\n", qVAEB[0], qVAEB[1]);
                        ag_printf("      q_VBEA: %d %d\n", qVBEA[0], qVBEA[1]);
                    }
                    // Both directions share one counter, so a VB record can add up to four points
                    // on curves here, two for each value of i.
                    for (int i = 0; i < 2; ++i) {
                        if (qVAEB[i] != 0 && vb->VAonEB[i] != nullptr) {
                            if (v) {
                                ag_printf("      VAonEB[%d]: \n", i);
                                ag_ssx_dump_poncrv(vb->VAonEB[i]);
                            }
                            ++nPonCrv;
                        }
                        if (qVBEA[i] != 0 && vb->VBonEA[i] != nullptr) {
                            if (v) {
                                ag_printf("      VBonEA[%d]: \n", i);
                                ag_ssx_dump_poncrv(vb->VBonEA[i]);
                            }
                            ++nPonCrv;
                        }
                    }
                    // Looks at eight states in steps of two, starting at AG_VE_Q_EAEB, to replace
                    // a long run of zero lines by a single one.
                    bool any = false;
                    for (int b = 0; b < 8; ++b)
                        any = any || ag_ve_state(vb, AG_VE_Q_EAEB + 2 * b) != 0;
                    if (!any) {
                        if (v)
                            ag_print_text("      All q_ExE's = 0\n");
                        // Leaves the lambda for this VB record only; its siblings are still
                        // visited. The counts made above for this record stand.
                        return;
                    }
                    for (int l = 0; l < 2; ++l)
                        for (int j = 0; j < 2; ++j) {
                            for (int w = 0; w < 2; ++w) {
                                // The inner loop handles both directions for the same l and j, so
                                // the EAxEB and EBxEA entries appear side by side for comparison.
                                const bool ab = w == 0;
                                const AG_CCXD* ring = ab ? vb->EAxEB[l][j] : vb->EBxEA[l][j];
                                // The index pair is flattened row by row before doubling: l = 1, j
                                // = 0 reads the base code plus 4, and l = 1, j = 1 the base code
                                // plus 6.
                                const int q = ag_ve_state(vb, (ab ? AG_VE_Q_EAEB : AG_VE_Q_EBEA) +
                                                                  2 * (2 * l + j));
                                if (v)
                                    ag_printf(ab ? "      q_EAEB[%d][%d]: %d\n"
                                                 : "      q_EBEA[%d][%d]: %d\n",
                                              l, j, q);
                                // The state line has been printed by now, so in verbose output a
                                // non-zero state with no ring under it shows that the pointer is
                                // null.
                                if (q == 0 || ring == nullptr)
                                    continue;
                                if (v) {
                                    ag_printf(ab ? "      EAxEB[%d][%d]: \n"
                                                 : "      EBxEA[%d][%d]: \n",
                                              l, j);
                                    ag_ssx_dump_ccxd_ring(ring);
                                }
                                // The ring is walked a second time just to count it, outside the
                                // verbose test, so the totals are the same in both modes.
                                ssxDumpEach(ring, [&](const AG_CCXD*, int) { ++nCcxd; });
                            }
                        }
                });
            });
        });
    });
    // Multiplies each count by the size of its record type. UA, VA and UB share one node type and
    // are added together first. A record reached from two places is counted twice, and memory for
    // anything other than these record types, such as the knot values, is not included.
    const long bytes = static_cast<long>(nUA + nVA + nUB) * static_cast<long>(sizeof(AG_VE_NODE)) +
                       static_cast<long>(nVB) * static_cast<long>(sizeof(AG_VE_VB)) +
                       static_cast<long>(nPonCrv) * static_cast<long>(sizeof(AG_POINT_ON_CURVE)) +
                       static_cast<long>(nPonSrf) * static_cast<long>(sizeof(AG_POINT_ON_SURFACE)) +
                       static_cast<long>(nCcxd) * static_cast<long>(sizeof(AG_CCXD));
    ag_print_text("\n***** SUMMARY OF VE DATA MEMORY ******\n");
    ag_printf("   number of uA's: %d\n", nUA);
    ag_printf("   number of vA's: %d\n", nVA);
    ag_printf("   number of uB's: %d\n", nUB);
    ag_printf("   number of vB's: %d\n", nVB);
    ag_printf("   number of poncrv's: %d\n", nPonCrv);
    ag_printf("   number of ponsrf's: %d\n", nPonSrf);
    ag_printf("   number of ccxeps's: %d\n", nCcxd);
    ag_printf("   total bytes allocated for VE data: %d\n", static_cast<int>(bytes));
}

// Prints both trees in turn. A pair is listed under the leaf that owns it, with the other
// surface's leaf as tnode, so the edges shown in the first part belong to A and those in the
// second to B.
void ag_ssx_dump_leaves(const AG_SSX_WORK* work) {
    if (work == nullptr)
        return;
    ssxDumpTree(static_cast<const AG_BISPAN_NODE*>(work->treeA), true);
    ssxDumpTree(static_cast<const AG_BISPAN_NODE*>(work->treeB), false);
}
