/*
 * Sews faces into shells by pairing their open edges within a tolerance. The edge pairing at the
 * core has two modes: one only measures how well two faces fit, the other cuts and twins the
 * edges. A face is usually measured in both orientations, given the better one, paired with the
 * faces of the shell and then linked into its ring. The builders repeat this over many objects
 * until nothing more fits, while the grouping does it on working faces that it frees at the end.
 * The owner pointer records which faces a shell has taken, and the clean-up steps rely on it.
 */
#include "Components/Geometry/Projection/agShellSew.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agTedgePair.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bounds the ring walks, so a ring that never comes back to its head still ends the loop.
constexpr int kShellSewRingLimit = 1 << 20;

// Returns a snapshot of the ring, so callers can relink faces or add new ones while they go
// through the list.
std::vector<AG_FACE*> agShellSewFaces(AG_SHELL* shell) {
    std::vector<AG_FACE*> out;
    if (shell == nullptr || shell->face0 == nullptr)
        return out;
    AG_FACE* f = shell->face0;
    do {
        out.push_back(f);
        f = f->next;
    } while (f != nullptr && f != shell->face0 && out.size() < kShellSewRingLimit);
    return out;
}

// Open edges of a face: an own 3-D curve and no twin.
std::vector<AG_TEDGE*> agShellSewOpen(AG_FACE* face) {
    // The list is a snapshot too: an edge in it may gain a twin or be cut while the caller is
    // still working through it, so the pairing loop checks again before using one.
    std::vector<AG_TEDGE*> out;
    if (face == nullptr || face->ob == nullptr)
        return out;
    AG_BOUNDARY* b = face->ob;
    size_t nb = 0;
    do {
        if (b->te0 != nullptr) {
            AG_TEDGE* te = b->te0;
            size_t n = 0;
            do {
                if (te->edge != nullptr && te->twin == nullptr)
                    out.push_back(te);
                te = te->next;
            } while (te != nullptr && te != b->te0 && ++n < kShellSewRingLimit);
        }
        b = b->next;
    } while (b != nullptr && b != face->ob && ++nb < kShellSewRingLimit);
    return out;
}

// The reset forces the box to be computed again, since edges and face rings change during sewing
// and a kept box could be out of date.
AG_BOX* agShellSewBox(void* ob) {
    ag_box_reset(ob);
    return ag_box_of(ob);
}

bool agShellSewBoxesMeet(void* a, void* b, double tol) {
    AG_BOX* ba = agShellSewBox(a);
    AG_BOX* bb = agShellSewBox(b);
    if (ba == nullptr || bb == nullptr)
        return true; // nothing known: let the edges decide
    return ag_box_overlap(ba, bb, tol, 3) != 0;
}

// Links the face in front of the shell's ring head.
void agShellSewLink(AG_SHELL* shell, AG_FACE* face) {
    // With the ring A, B a new face C gives C, A, B and becomes face0. Setting the owner marks the
    // face as taken, which keeps the clean-up in ag_shells_build and ag_faces_group from freeing
    // it on its own.
    face->owner = shell;
    if (shell->face0 == nullptr) {
        face->next = face->prev = face;
        shell->face0 = face;
        return;
    }
    AG_FACE* head = shell->face0;
    face->next = head;
    face->prev = head->prev;
    head->prev->next = face;
    head->prev = face;
    shell->face0 = face;
}

} // namespace

// With mode 1 nothing is changed: pairs of open edges are measured, and their matches are counted.
// With another mode the edges are really cut and twinned. The return value is the number of
// matches, and 0 also covers equal faces, boxes that do not meet, and a tolerance that is zero,
// negative, NaN or infinite. The gap is reported in mode 1 only.
int ag_face_pair_edges(AG_FACE* A, AG_FACE* B, double tol, double tol2, int c, int d, int mode,
                       double* gap, const AG_EDGE_PAIR_CB* cb, int* status) {
    (void)c;
    (void)d;
    if (status != nullptr)
        *status = 0;
    if (A == nullptr || B == nullptr || A == B || !(tol > 0.0) || !std::isfinite(tol))
        return 0;
    if (!agShellSewBoxesMeet(A, B, tol))
        return 0;
    int count = 0;
    if (mode == 1) {
        for (AG_TEDGE* ea : agShellSewOpen(A))
            for (AG_TEDGE* eb : agShellSewOpen(B)) {
                if (cb != nullptr && cb->accept != nullptr && cb->accept(ea, eb, cb->data) == 0)
                    continue;
                int nP = 0, nQ = 0, st = 0;
                AG_TEDGE_PIECE* lp = nullptr;
                AG_TEDGE_PIECE* lq = nullptr;
                const int m = ag_tedge_overlap_pieces(ea, eb, tol, &nP, &lp, &nQ, &lq, &st);
                double worst = 0.0;
                // Pieces without a match say nothing about the fit, so they are left out of the
                // deviation.
                for (AG_TEDGE_PIECE* p = lp; p != nullptr; p = p->next)
                    if (p->match > 0)
                        worst = std::max(worst, p->dev);
                ag_tedge_piece_list_free(&lp);
                ag_tedge_piece_list_free(&lq);
                // A pair is dropped for its deviation only when that exceeds both tolerances, and
                // a tol2 of zero or less turns the check off. With tol = 0.01 and tol2 = 0.02 a
                // deviation of 0.015 passes and 0.03 does not; with tol2 = 0.005 a deviation of
                // 0.008 still passes.
                if (m <= 0 || (tol2 > 0.0 && worst > tol2 && worst > tol))
                    continue;
                count += m;
                // The gap is only ever raised, so the caller must give it a starting value and can
                // collect a maximum over several calls.
                if (gap != nullptr && worst > *gap)
                    *gap = worst;
                if (cb != nullptr && cb->measured != nullptr)
                    cb->measured(ea, eb, worst, cb->data);
            }
        return count;
    }
    // Pairing cuts edges, which adds new open pieces after the cut ones; a
    // work list takes them in turn, bounded by the edges there were at the
    // start (each cut adds at most two pieces per pair).
    std::vector<AG_TEDGE*> work = agShellSewOpen(A);
    // With 3 open edges on A and 5 on B this allows 4 * 8 + 16 = 48 visits.
    const size_t limit = 4 * (work.size() + agShellSewOpen(B).size()) + 16;
    size_t visits = 0;
    for (size_t i = 0; i < work.size() && visits < limit; ++i, ++visits) {
        AG_TEDGE* ea = work[i];
        // An entry can have been paired after it was put on the list.
        if (ea->twin != nullptr || ea->edge == nullptr)
            continue;
        // B's open edges are collected again for each entry, because earlier pairings used some up
        // and cut others into new pieces.
        for (AG_TEDGE* eb : agShellSewOpen(B)) {
            if (cb != nullptr && cb->accept != nullptr && cb->accept(ea, eb, cb->data) == 0)
                continue;
            // The neighbour is noted before the pairing, because pieces cut from ea are linked
            // between the two. It marks where the search for new pieces has to stop.
            AG_TEDGE* after = ea->next;
            int st = 0;
            const int m = ag_tedge_pair(ea, eb, tol, &st);
            // An error ends the work at once. Pairs made up to here stay in place and are included
            // in the returned count.
            if (st != 0) {
                if (status != nullptr)
                    *status = st;
                return count;
            }
            if (m <= 0)
                continue;
            count += m;
            if (cb != nullptr && cb->paired != nullptr)
                cb->paired(ea, ea->twin, cb->data);
            // Pieces cut off after ea that stayed open go on the list.
            for (AG_TEDGE* t = ea->next; t != nullptr && t != after && t != ea; t = t->next)
                if (t->twin == nullptr && t->edge != nullptr)
                    work.push_back(t);
            // Once ea has a twin it can take no other partner; without one, the next edge of B is
            // tried.
            if (ea->twin != nullptr)
                break;
        }
    }
    return count;
}

// Measures the face against the faces of the shell in both orientations and changes neither edges
// nor rings. The result is the number of matches in the better orientation, or 0 if none fits.
// Through flip the caller gets the flipnorm value to set, not a yes or no for toggling.
int ag_shell_try_face(AG_SHELL* shell, double tol, double tol2, int c, int d, double* gap,
                      int* flip, const AG_EDGE_PAIR_CB* cb, int* status, AG_FACE* face) {
    if (status != nullptr)
        *status = 0;
    if (face == nullptr || shell == nullptr || shell->face0 == nullptr)
        return 0;
    if (cb == nullptr) {
        c = 0;
        d = 5;
    }
    int n[2] = {0, 0};
    double g[2] = {0.0, 0.0};
    const int original = face->flipnorm;
    // Pass 0 keeps the orientation and pass 1 reverses it. Matches add up over the shell's faces,
    // while the gap is the worst one met.
    for (int pass = 0; pass < 2; ++pass) {
        face->flipnorm = pass == 0 ? original : (original != 0 ? 0 : 1);
        for (AG_FACE* f : agShellSewFaces(shell)) {
            double gg = 0.0;
            int st = 0;
            const int k = ag_face_pair_edges(f, face, tol, tol2, c, d, 1, &gg, cb, &st);
            if (k > 0) {
                n[pass] += k;
                g[pass] = std::max(g[pass], gg);
            }
        }
    }
    // The face goes back to its own orientation; applying the chosen one is left to the caller.
    face->flipnorm = original;
    if (n[0] == 0 && n[1] == 0)
        return 0;
    bool flipped = false;
    if (n[0] == 0) {
        flipped = true;
    } else if (n[1] > 0) {
        // When both orientations match, the larger count normally wins. The smaller gap decides
        // instead when the counts are equal, or when one gap is at most a thousandth of the other
        // and they are not both below the point tolerance. With counts 4 and 2, gaps 0.5 and
        // 0.0001 and a point tolerance under 0.5, the flipped side wins because 0.0001 <= 0.0005;
        // with gaps 0.5 and 0.1 the count decides and the face stays as it is.
        const double lo = std::min(g[0], g[1]), hi = std::max(g[0], g[1]);
        const bool byGap =
            n[0] == n[1] || (!(g[0] < ag_tol_point && g[1] < ag_tol_point) && lo <= 0.001 * hi);
        flipped = byGap ? g[1] < g[0] : n[1] > n[0];
    }
    const int k = flipped ? 1 : 0;
    if (flip != nullptr)
        *flip = flipped ? (original != 0 ? 0 : 1) : original;
    if (gap != nullptr && g[k] > *gap)
        *gap = g[k];
    return n[k];
}

// The classification depends on the faces, so outer is cleared and worked out again after each
// change. Without a shell_classify service it stays 0.
void ag_shell_reorient(AG_SHELL* shell) {
    if (shell == nullptr)
        return;
    shell->outer = 0;
    if (ag_services.shell_classify != nullptr)
        ag_services.shell_classify(shell);
}

// Pairs the face as it is now oriented, so its flipnorm must be set before the call. It is linked
// only if at least one match was made; otherwise the ring stays as it was and the result is 0.
int ag_shell_add_face(AG_SHELL* shell, double tol, double tol2, int c, int d,
                      const AG_EDGE_PAIR_CB* cb, int* status, AG_FACE* face) {
    if (status != nullptr)
        *status = 0;
    if (shell == nullptr || face == nullptr)
        return 0;
    // The first face has nothing to pair with. The result -1 tells the caller that it was added
    // without any match, which is why callers test for nonzero and not for a positive count.
    if (shell->face0 == nullptr) {
        agShellSewLink(shell, face);
        ag_shell_reorient(shell);
        return -1;
    }
    // The face is paired with all faces of the shell, not just the first that fits, since it may
    // close a gap between several. An error with one face does not stop the others, and the last
    // error is the one reported.
    int sum = 0;
    for (AG_FACE* f : agShellSewFaces(shell)) {
        int st = 0;
        sum += ag_face_pair_edges(f, face, tol, tol2, c, d, 0, nullptr, cb, &st);
        if (st != 0 && status != nullptr)
            *status = st;
    }
    if (sum > 0) {
        agShellSewLink(shell, face);
        // A kept box grows with the face: left merely reset it would fail
        // the object check of the sewn shell ("box may be incorrectly set").
        if (shell->box != nullptr)
            (void)agShellSewBox(shell);
        ag_shell_reorient(shell);
    }
    return sum;
}

// Chooses the orientation by measuring first and then adds the face for real. If neither
// orientation matches, the face keeps its flipnorm and the result is 0. An empty shell takes the
// face as it is, with the result -1.
int ag_shell_add_face_oriented(AG_SHELL* shell, AG_FACE* face, double tol, double tol2, int c,
                               int d, int* status) {
    (void)c;
    (void)d;
    if (status != nullptr)
        *status = 0;
    if (shell == nullptr || face == nullptr)
        return 0;
    if (shell->face0 != nullptr) {
        int flip = face->flipnorm;
        double gap = 0.0;
        if (ag_shell_try_face(shell, tol, tol2, 0, 5, &gap, &flip, nullptr, status, face) == 0)
            return 0;
        face->flipnorm = flip;
    }
    return ag_shell_add_face(shell, tol, tol2, 0, 5, nullptr, status, face);
}

// Moves the faces that have open edges to the front of the ring, in reverse order. For the ring A,
// B, C, D with B and D open the result is D, B, A, C: head is D, last is B and the return value is
// 2. The open faces then run from head to last.
int ag_shell_open_faces_first(AG_SHELL* shell, AG_FACE** head, AG_FACE** last) {
    if (head != nullptr)
        *head = nullptr;
    if (last != nullptr)
        *last = nullptr;
    if (shell == nullptr || shell->face0 == nullptr)
        return 0;
    int moved = 0;
    for (AG_FACE* f : agShellSewFaces(shell)) {
        if (ag_face_count_open(f, 1) == 0)
            continue;
        // A face already at the front stays there; unlinking it and putting it back in front of
        // itself would break the ring.
        if (shell->face0 != f) {
            f->prev->next = f->next;
            f->next->prev = f->prev;
            AG_FACE* h = shell->face0;
            f->next = h;
            f->prev = h->prev;
            h->prev->next = f;
            h->prev = f;
            shell->face0 = f;
        }
        // The first face found is pushed back by the later ones, so it ends up as the last of the
        // open group.
        if (moved == 0 && last != nullptr)
            *last = f;
        if (head != nullptr)
            *head = f;
        ++moved;
    }
    return moved;
}

// Pairs the open edges of two shells and, if there was any match, moves all of B's faces into A. B
// remains as an empty shell that the caller still has to dispose of. Orientations are taken as
// they are, with no flipped attempt. The tolerance is raised to at least the point tolerance.
int ag_shells_join(AG_SHELL* A, AG_SHELL* B, double tol, int* status) {
    if (status != nullptr)
        *status = 0;
    if (A == nullptr || B == nullptr || A == B)
        return 0;
    const double t = std::max(tol, ag_tol_point);
    if (!(t > 0.0) || !std::isfinite(t) || !agShellSewBoxesMeet(A, B, t))
        return 0;
    // A shell without open edges has nothing to pair. These calls reorder the rings even when the
    // shells are not joined afterwards.
    if (ag_shell_open_faces_first(A, nullptr, nullptr) == 0 ||
        ag_shell_open_faces_first(B, nullptr, nullptr) == 0)
        return 0;
    int sum = 0;
    AG_BOX* boxB = agShellSewBox(B);
    for (AG_FACE* fa : agShellSewFaces(A)) {
        if (ag_face_count_open(fa, 1) == 0)
            continue;
        AG_BOX* ba = agShellSewBox(fa);
        if (ba != nullptr && boxB != nullptr && ag_box_overlap(ba, boxB, t, 3) == 0)
            continue;
        // Open edges are counted again here, because pairing with an earlier face may have used up
        // the last ones.
        for (AG_FACE* fb : agShellSewFaces(B)) {
            if (ag_face_count_open(fb, 1) == 0)
                continue;
            int st = 0;
            const int k = ag_face_pair_edges(fa, fb, t, t, 0, 10, 0, nullptr, nullptr, &st);
            if (st != 0 && status != nullptr)
                *status = st;
            if (k > 0)
                sum += k;
        }
    }
    if (sum <= 0)
        return sum;
    // The owners are changed while B's ring can still be walked from its own head; after the
    // splice it is part of A's.
    for (AG_FACE* f : agShellSewFaces(B))
        f->owner = A;
    // Both tails are read before any link is changed. The joined ring runs through A's faces, then
    // B's, and back to A's head.
    AG_FACE* ha = A->face0;
    AG_FACE* hb = B->face0;
    AG_FACE* ta = ha->prev;
    AG_FACE* tb = hb->prev;
    ta->next = hb;
    hb->prev = ta;
    tb->next = ha;
    ha->prev = tb;
    // Without this both shells would claim the same faces.
    B->face0 = nullptr;
    ag_box_reset(B);
    // A's box becomes the union of both: computed now, not left stale.
    (void)agShellSewBox(A);
    ag_shell_reorient(A);
    return sum;
}

// ---------------------------------------------------------------------------
// Building shells from many objects

namespace {

// The state of one input object while shells are being built.
struct AgShellSewItem {
    AG_FACE* face = nullptr;
    bool made = false; // a face made here over a surface
    // Set when the face has been placed and also when the object gave no face to place.
    bool done = false;
    // Counts how often the item was chosen for an attempt; items with the fewest attempts go
    // first.
    int tries = 0;
    // The orientation on arrival, against which the flipped result is decided.
    int flip0 = 0;
};

// Grows one shell slot; true when anything was added.
bool agShellSewGrow(std::vector<AgShellSewItem>& items, int slot, bool search, double tol,
                    double tol2, int c, int d, AG_SHELL** shellp, int* index, int* flipped,
                    int* cancelled, int (*cancel)(void*), void* cancelData, int* status) {
    bool added = false;
    // An empty slot is started with the first item not yet placed. That face keeps its
    // orientation, and the others are turned to fit it.
    if (*shellp == nullptr) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].done || items[i].face == nullptr)
                continue;
            *shellp = ag_shell_new(nullptr, nullptr, nullptr, 0, nullptr);
            if (*shellp == nullptr)
                return false;
            agShellSewLink(*shellp, items[i].face);
            items[i].done = true;
            index[i] = slot;
            flipped[i] = 0;
            added = true;
            break;
        }
        if (*shellp == nullptr)
            return false;
    }
    AG_SHELL* shell = *shellp;
    int lastTries = -1, lastCount = -1;
    // A plain upper bound on the rounds: 3 items give 4 * 3 + 8 = 20.
    const size_t rounds = 4 * items.size() + 8;
    for (size_t round = 0; round < rounds; ++round) {
        int fewest = -1, atFewest = 0;
        for (const auto& it : items)
            if (!it.done) {
                if (fewest < 0 || it.tries < fewest) {
                    fewest = it.tries;
                    atFewest = 0;
                }
                if (it.tries == fewest)
                    ++atFewest;
            }
        if (fewest < 0)
            break;
        // When the lowest number of attempts rises, the items at the old level have been tried or
        // placed. If 3 items were waiting at level 0 and 3 are waiting at level 1, none was placed
        // and the loop ends; if 2 are left, one was, and the grown shell is worth another pass.
        if (fewest > lastTries) {
            if (atFewest == lastCount)
                break; // a full pass over the items without progress
            lastTries = fewest;
            lastCount = atFewest;
        }
        size_t chosen = items.size();
        int chosenFlip = 0;
        double bestGap = 0.0;
        ag_box_reset(shell);
        for (size_t i = 0; i < items.size(); ++i) {
            auto& it = items[i];
            if (it.done || it.tries != fewest)
                continue;
            if (it.face == nullptr) {
                it.done = true;
                index[i] = -1;
                continue;
            }
            // Cancelling ends just the search for candidates. A face already chosen in this round
            // is still added, and the loop stops after it.
            if (cancel != nullptr && cancel(cancelData) != 0) {
                *cancelled = 1;
                break;
            }
            if (!agShellSewBoxesMeet(it.face, shell, tol))
                continue;
            // Without a search the first item whose box meets the shell is taken, and its
            // orientation is settled when it is added. With a search the candidates are all
            // measured and the smallest gap wins, the earlier item on a tie.
            if (!search) {
                chosen = i;
                break;
            }
            double gap = 0.0;
            int flip = it.face->flipnorm, st = 0;
            if (ag_shell_try_face(shell, tol, tol2, c, d, &gap, &flip, nullptr, &st, it.face) > 0 &&
                (chosen == items.size() || gap < bestGap)) {
                chosen = i;
                chosenFlip = flip;
                bestGap = gap;
            }
        }
        if (chosen == items.size())
            break;
        auto& it = items[chosen];
        int st = 0;
        int n = 0;
        // ag_shell_add_face pairs a face as it stands, so the orientation found by the search has
        // to be set first.
        if (search) {
            it.face->flipnorm = chosenFlip;
            n = ag_shell_add_face(shell, tol, tol2, c, d, nullptr, &st, it.face);
        } else {
            n = ag_shell_add_face_oriented(shell, it.face, tol, tol2, c, d, &st);
        }
        ++it.tries;
        if (st != 0 && status != nullptr)
            *status = st;
        // An item that failed keeps its place in the list with one more attempt counted, so it
        // comes up again after the others.
        if (n != 0) {
            ag_box_reset(shell);
            it.done = true;
            index[chosen] = slot;
            flipped[chosen] = it.face->flipnorm != it.flip0 ? 1 : 0;
            added = true;
        }
        if (*cancelled != 0)
            break;
    }
    return added;
}

} // namespace

// Each slot takes an existing shell or starts a new one, and grows it from the objects still left.
// The arrays shells, created, index and flipped need count entries. An index of -1 means that the
// object went into no shell. The result is the number of visited slots whose shell has faces.
int ag_shells_build(int count, void** objects, int search, double tol, double tol2, int c, int d,
                    int firstOnly, AG_SHELL** shells, int* created, int* index, int* flipped,
                    int* cancelled, int (*cancel)(void*), void* cancelData, int* status) {
    if (status != nullptr)
        *status = 0;
    int cancelFlag = 0;
    if (cancelled == nullptr)
        cancelled = &cancelFlag;
    *cancelled = 0;
    if (count <= 0 || objects == nullptr || shells == nullptr || created == nullptr ||
        index == nullptr || flipped == nullptr)
        return 0;
    std::vector<AgShellSewItem> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        index[i] = -1;
        flipped[i] = 0;
        created[i] = 0;
        // A surface gets a face of its own, a face is used directly, and an object of another
        // class is marked done and never placed.
        const int id = ag_class_id(objects[i]);
        if (id == AG_SURFACE_ID) {
            items[i].face = ag_face_from_srf(static_cast<AG_SURFACE*>(objects[i]));
            items[i].made = items[i].face != nullptr;
        } else if (id == AG_FACE_ID) {
            items[i].face = static_cast<AG_FACE*>(objects[i]);
        }
        if (items[i].face == nullptr)
            items[i].done = true;
        else
            items[i].flip0 = items[i].face->flipnorm;
    }
    int shellsWithFaces = 0;
    for (int slot = 0; slot < count; ++slot) {
        const bool existed = shells[slot] != nullptr;
        const bool added = agShellSewGrow(items, slot, search != 0, tol, tol2, c, d, &shells[slot],
                                          index, flipped, cancelled, cancel, cancelData, status);
        // 0 means that nothing was added to the slot, 1 that an existing shell grew, and 2 that
        // the shell was made here.
        created[slot] = added ? (existed ? 1 : 2) : 0;
        if (shells[slot] != nullptr && shells[slot]->face0 != nullptr)
            ++shellsWithFaces;
        bool left = false;
        for (const auto& it : items)
            left = left || !it.done;
        // The next slot is needed only while faces are left. A slot still without a shell also
        // ends the loop.
        if (!left || *cancelled != 0 || shells[slot] == nullptr || firstOnly != 0)
            break;
    }
    // Faces made for surfaces that no shell took are freed.
    for (auto& it : items)
        if (it.made && it.face != nullptr && it.face->owner == nullptr)
            ag_free(&it.face);
    return shellsWithFaces;
}

// ---------------------------------------------------------------------------
// Grouping faces by their shared edges

int ag_edge_normals_agree(AG_TEDGE* te, double angTol) {
    // Compares the surface normals on both sides of a twinned edge at 11 evenly spaced parameters.
    // The result is 1 only if all of them agree within angTol; a missing twin, surface or curve,
    // or a failed evaluation, counts as disagreement.
    AG_TEDGE* tw = te != nullptr ? te->twin : nullptr;
    AG_FACE* fa = ag_tedge_face(te);
    AG_FACE* fb = ag_tedge_face(tw);
    // The curve may be kept on either side of the pair, so the twin's is used when this side has
    // none.
    void* edge =
        te != nullptr && te->edge != nullptr ? te->edge : (tw != nullptr ? tw->edge : nullptr);
    if (fa == nullptr || fb == nullptr || edge == nullptr ||
        ag_class_id(fa->srf) != AG_SURFACE_ID || ag_class_id(fb->srf) != AG_SURFACE_ID)
        return 0;
    auto* sa = static_cast<AG_SURFACE*>(fa->srf);
    auto* sb = static_cast<AG_SURFACE*>(fb->srf);
    double d[2];
    if (ag_domain(edge, d) != 0)
        return 0;
    double uva[2] = {0, 0}, uvb[2] = {0, 0};
    for (int i = 0; i <= 10; ++i) {
        const double t = d[0] + (d[1] - d[0]) * i / 10.0;
        double X[3];
        if (ag_curve_point_at(t, edge, X) < 0)
            return 0;
        // The first sample searches the whole surface; the others start
        // from the previous sample's (u, v).
        const int samples = i == 0 ? 20 : 0;
        if (ag_srf_project_point(sa, X, samples, uva) < 0 ||
            ag_srf_project_point(sb, X, samples, uvb) < 0)
            return 0;
        double na[3], nb[3];
        if (ag_srf_unit_normal(uva[0], uva[1], sa, 1, na) < 0 ||
            ag_srf_unit_normal(uvb[0], uvb[1], sb, 1, nb) < 0)
            return 0;
        double c = 0;
        for (int k = 0; k < 3; ++k)
            c += na[k] * nb[k];
        // If one face is reversed and the other is not, their outward sides differ from the
        // surface normals in just one case, so the sign is turned.
        if ((fa->flipnorm != 0) != (fb->flipnorm != 0))
            c = -c;
        // For normals less than a right angle apart the measure is the sine of the angle, close to
        // the angle itself when small: 0.1 rad gives about 0.0998. Normals pointing opposite ways
        // would also have a sine near 0, so they get 2 pi minus it, about 6.28. The absolute value
        // covers a c that rounding has pushed above 1.
        const double s = std::sqrt(std::fabs(1.0 - c * c));
        const double measure = c >= 0.0 ? s : 2.0 * 3.14159265358979323846 - s;
        if (measure > angTol)
            return 0;
    }
    return 1;
}

namespace {

// Collects open and paired edges alike, as a snapshot, so that pairs can be undone while the list
// is walked.
std::vector<AG_TEDGE*> agShellSewTedges(AG_FACE* face) {
    std::vector<AG_TEDGE*> out;
    if (face == nullptr || face->ob == nullptr)
        return out;
    AG_BOUNDARY* b = face->ob;
    size_t nb = 0;
    do {
        if (b->te0 != nullptr) {
            AG_TEDGE* te = b->te0;
            size_t n = 0;
            do {
                out.push_back(te);
                te = te->next;
            } while (te != nullptr && te != b->te0 && ++n < kShellSewRingLimit);
        }
        b = b->next;
    } while (b != nullptr && b != face->ob && ++nb < kShellSewRingLimit);
    return out;
}

// Undoes a twin pair: each side keeps (or gets) its own 3-D curve.
void agShellSewUnpair(AG_TEDGE* te) {
    AG_TEDGE* tw = te->twin;
    if (tw == nullptr)
        return;
    // The curve may exist on one side only. Without a copy the other side would have none and
    // would no longer count as an open edge. Cuts made by the pairing are not undone.
    if (te->edge == nullptr && tw->edge != nullptr)
        te->edge = ag_copy(tw->edge);
    else if (tw->edge == nullptr && te->edge != nullptr)
        tw->edge = ag_copy(te->edge);
    te->twin = nullptr;
    tw->twin = nullptr;
    te->gcon = -1;
    tw->gcon = -1;
}

} // namespace

// Unlike ag_shell_try_face this pairs for real from the start. The present orientation is tried
// first, and the reversed one only if it gives no match. Pairs whose normals disagree are then
// undone when g1 is set, and the face is linked if any pair is left. The result is the number of
// pairs kept: with 3 made and 1 undone it is 2.
int ag_shell_try_face_g1(AG_SHELL* shell, double tol, int g1, double angTol, AG_FACE* face) {
    if (shell == nullptr || face == nullptr || shell->face0 == nullptr)
        return 0;
    auto pairAll = [&]() {
        int sum = 0;
        for (AG_FACE* f : agShellSewFaces(shell)) {
            int st = 0;
            sum += ag_face_pair_edges(f, face, tol, tol, 0, 10, 0, nullptr, nullptr, &st);
        }
        return sum;
    };
    bool toggled = false;
    if (pairAll() == 0) {
        face->flipnorm = face->flipnorm != 0 ? 0 : 1;
        toggled = true;
        if (pairAll() == 0) {
            face->flipnorm = face->flipnorm != 0 ? 0 : 1;
            return 0;
        }
    }
    int counted = 0;
    for (AG_TEDGE* te : agShellSewTedges(face)) {
        AG_TEDGE* tw = te->twin;
        // A twin on the same face is a seam and does not connect the face to the shell.
        if (tw == nullptr || ag_tedge_face(tw) == face)
            continue;
        // The normals are compared only if at least one side has a curve; a pair without one is
        // kept as it is.
        if (g1 != 0 && (te->edge != nullptr || tw->edge != nullptr) &&
            ag_edge_normals_agree(te, angTol) == 0) {
            agShellSewUnpair(te);
            continue;
        }
        ++counted;
    }
    // No pair was left, so the face gets its old orientation back. This comes after the normal
    // checks, which depend on flipnorm.
    if (counted == 0) {
        if (toggled)
            face->flipnorm = face->flipnorm != 0 ? 0 : 1;
        face->owner = nullptr;
        return 0;
    }
    agShellSewLink(shell, face);
    ag_shell_reorient(shell);
    return counted;
}

// Sorts objects into groups connected through shared edges, numbered from 1 in the order of their
// first members. The work is done on temporary faces, so the objects' own orientation and edges
// are not changed. A flip of 1 means that the object must be reversed to agree with the face that
// started its group.
int ag_faces_group(int count, void** objects, double tol, int g1, double angTol, int* flips,
                   int* groups) {
    if (count <= 0 || objects == nullptr || flips == nullptr || groups == nullptr)
        return 0;
    if (count == 1) {
        flips[0] = 0;
        groups[0] = 1;
        return 1;
    }
    // Working faces over the objects' own surfaces.
    std::vector<AG_FACE*> work(static_cast<size_t>(count), nullptr);
    std::vector<int> flip0(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        AG_FACE* w = nullptr;
        void* ob = objects[i];
        // The face is built over a copy of the surface, which is then exchanged for the caller's
        // own. Objects that share a surface thereby share the pointer, which the test for equal
        // surfaces below depends on.
        if (ag_class_id(ob) == AG_SURFACE_ID) {
            AG_SURFACE* copy = static_cast<AG_SURFACE*>(ag_copy(ob));
            w = ag_face_from_srf(copy);
            if (w == nullptr) {
                ag_free(&copy);
            } else {
                ag_free(&w->srf);
                w->srf = ob;
            }
        } else if (ag_class_id(ob) == AG_FACE_ID) {
            w = ag_face_copy(static_cast<AG_FACE*>(ob), 1);
            if (w != nullptr) {
                ag_free(&w->srf);
                w->srf = static_cast<AG_FACE*>(ob)->srf;
            }
        }
        // An object that yields no working face gets an empty one. Having no surface, it is never
        // joined to others and ends up in a group of its own.
        if (w == nullptr)
            w = static_cast<AG_FACE*>(ag_create(AG_FACE_ID));
        if (w != nullptr) {
            w->next = w->prev = w;
            w->owner = nullptr;
            flip0[static_cast<size_t>(i)] = w->flipnorm;
        }
        work[static_cast<size_t>(i)] = w;
        groups[i] = 0;
        flips[i] = 0;
    }
    std::vector<AG_SHELL*> shells;
    int group = 0;
    size_t left = work.size();
    for (size_t guard = 0; left > 0 && guard <= work.size(); ++guard) {
        // A new group starts with the first face left.
        size_t first = 0;
        // This cannot run past the end, because left is the number of entries whose group is still
        // 0 and the loop runs only while it is positive.
        while (groups[first] != 0)
            ++first;
        ++group;
        AG_SHELL* shell = ag_shell_new(nullptr, nullptr, nullptr, 0, nullptr);
        shells.push_back(shell);
        groups[first] = group;
        --left;
        if (shell != nullptr && work[first] != nullptr)
            agShellSewLink(shell, work[first]);
        bool joined = true;
        // A face that fits nothing now may fit one that joins later, so passes repeat until one
        // adds nothing. In a chain A, B, C given in the order A, C, B, the first pass takes B, and
        // the second takes C through it.
        for (size_t pass = 0; joined && left > 0 && pass < work.size(); ++pass) {
            joined = false;
            for (size_t i = 0; i < work.size(); ++i) {
                AG_FACE* f = work[i];
                if (groups[i] != 0 || f == nullptr || shell == nullptr)
                    continue;
                bool in = f->srf != nullptr && ag_shell_try_face_g1(shell, tol, g1, angTol, f) > 0;
                // Faces over the very same surface belong together even without a shared edge. The
                // new one takes the orientation of the face already in the shell.
                if (!in && f->srf != nullptr) {
                    for (AG_FACE* g : agShellSewFaces(shell))
                        if (g->srf == f->srf) {
                            f->flipnorm = g->flipnorm;
                            agShellSewLink(shell, f);
                            in = true;
                            break;
                        }
                }
                if (in) {
                    groups[i] = group;
                    flips[i] = f->flipnorm != flip0[i] ? 1 : 0;
                    --left;
                    joined = true;
                }
            }
        }
    }
    // The objects' surfaces go back to them; everything made here is freed.
    for (AG_FACE* w : work)
        if (w != nullptr)
            w->srf = nullptr;
    // Faces in no shell are freed on their own, after the shells and theirs.
    std::vector<AG_FACE*> loose;
    // The faces without a shell are picked out before the shells are freed, since reading an owner
    // afterwards would touch freed faces.
    for (AG_FACE* w : work)
        if (w != nullptr && w->owner == nullptr)
            loose.push_back(w);
    for (AG_SHELL* s : shells)
        ag_free(&s);
    for (AG_FACE* w : loose)
        ag_free(&w);
    return group;
}
