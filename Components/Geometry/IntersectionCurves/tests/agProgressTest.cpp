/*
 * Checks how a run's begin, step and end calls report to a progress callback, and how a stop
 * request from that callback cuts a shell intersection short. The callback and the tests share
 * globals: the calls recorded so far, the call at which to ask for a stop, and the number of face
 * pairs handled. These have to be reset between scenarios, and the callback must be installed
 * before begin for a run to start.
 */
#include "Components/Geometry/IntersectionCurves/agProgress.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agLoops.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> gPgCalls;
int gPgStopAt = -1; ///< the callback asks to stop at this call (0 the first)

// The call is recorded first, so size minus one is its zero-based index: with gPgStopAt at 2 the
// third call returns 1. At -1 no call matches.
int pgCallback(int done, int total) {
    gPgCalls.emplace_back(done, total);
    return static_cast<int>(gPgCalls.size()) - 1 == gPgStopAt ? 1 : 0;
}

// Uninstalls the callback on exit too, so a failed ASSERT, which returns early, leaves none
// installed. gPgPairs is not cleared here.
struct PgReset {
    PgReset() {
        gPgCalls.clear();
        gPgStopAt = -1;
        ag_progress_set_callback(nullptr);
    }
    ~PgReset() { ag_progress_set_callback(nullptr); }
};

int gPgPairs = 0;

// Replaces the face intersector: it counts the pair and hands back null for both results.
void pgOneSegment(void*, void*, double, void** a, void** b, int*) {
    ++gPgPairs;
    *a = nullptr;
    *b = nullptr;
}

AG_FACE* pgFace(double x0, double x1) {
    AG_FACE* f =
        ag_face_make(agshapes::bilinear({x0, 0, 0, x1, 0, 0, x0, 1, 0, x1, 1, 0}, 0), nullptr);
    f->box = ag_box_new(3);
    const double lo[3] = {x0, 0, 0}, hi[3] = {x1, 1, 0};
    ag_v_copy(lo, f->box->min, 3);
    ag_v_copy(hi, f->box->max, 3);
    return f;
}

} // namespace

TEST(agProgress, RunOrderAndEdgeCases) {
    PgReset reset;
    // No callback, no run: steps go on.
    EXPECT_EQ(ag_progress_step(1), 1);
    EXPECT_EQ(ag_progress_begin(1, 5), 0);
    EXPECT_EQ(ag_progress_step(1), 1);
    EXPECT_TRUE(gPgCalls.empty());

    ag_progress_set_callback(pgCallback);
    EXPECT_EQ(ag_progress_step(1), 1); // no run yet
    EXPECT_TRUE(gPgCalls.empty());
    EXPECT_EQ(ag_progress_begin(0, 5), -1);
    EXPECT_EQ(ag_progress_begin(3, 0), -1);
    EXPECT_EQ(ag_progress_begin(3, 4), 0);
    EXPECT_EQ(ag_progress_step(3), 1);
    EXPECT_EQ(ag_progress_step(3), 1);
    EXPECT_EQ(ag_progress_step(0), 1); // polls: the count stays
    EXPECT_EQ(ag_progress_end(9), 9);  // not the owner
    EXPECT_EQ(ag_progress_end(3), 0);
    // Begin gives {0, 4}, the steps {1, 4} and {2, 4}, the poll {2, 4} again, the owner's end {0,
    // 0}; end(9) adds nothing.
    const std::vector<std::pair<int, int>> expected = {{0, 4}, {1, 4}, {2, 4}, {2, 4}, {0, 0}};
    EXPECT_EQ(gPgCalls, expected);

    // A callback asking to stop ends the run: the next step goes on uncalled.
    gPgCalls.clear();
    // Begin makes call 0, so call 2 comes from the second step, the one that returns 0.
    gPgStopAt = 2;
    EXPECT_EQ(ag_progress_begin(5, 10), 0);
    EXPECT_EQ(ag_progress_step(5), 1);
    EXPECT_EQ(ag_progress_step(5), 0);
    EXPECT_EQ(ag_progress_step(5), 1);
    EXPECT_EQ(gPgCalls.size(), 3u);
    EXPECT_EQ(ag_progress_end(5), 5);

    // Beginning a run while one is active ends it silently and starts none.
    gPgCalls.clear();
    gPgStopAt = -1;
    EXPECT_EQ(ag_progress_begin(6, 3), 0);
    EXPECT_EQ(ag_progress_begin(7, 3), 0);
    EXPECT_EQ(gPgCalls.size(), 1u);
    EXPECT_EQ(ag_progress_step(6), 1);
    EXPECT_EQ(ag_progress_step(7), 1);
    EXPECT_EQ(gPgCalls.size(), 1u);
}

TEST(agProgress, StopRequestEndsTheShellIntersection) {
    PgReset reset;
    // The library's start-up installed the progress entry.
    ASSERT_EQ(ag_services.progress_check, &ag_progress_check);
    // The service table is global, so this copy is put back at the end.
    const AG_SERVICES saved = ag_services;
    ag_services.face_face_intersect = pgOneSegment;

    AG_SHELL* A = ag_shell_make(pgFace(0, 1));
    AG_FACE* b1 = pgFace(0.5, 2);
    AG_FACE* b2 = pgFace(0.2, 3);
    // The faces form a closed ring before the shell is made. Both boxes overlap A's in x, over
    // [0.5, 1] and [0.2, 1], so two pairs reach the intersector.
    b1->next = b1->prev = b2;
    b2->next = b2->prev = b1;
    AG_SHELL* B = ag_shell_make(b1);
    AG_CELL* pairs = ag_cell_new(nullptr);

    // With 1, the poll after the first pair asks to stop, so the second pair is never intersected.
    for (int stopAt : {-1, 1}) {
        SCOPED_TRACE(stopAt);
        gPgCalls.clear();
        gPgStopAt = stopAt;
        gPgPairs = 0;
        ag_progress_set_callback(pgCallback);
        ASSERT_EQ(ag_progress_begin(1, 2), 0);
        AG_CHAIN_NODE* fa = nullptr;
        AG_CHAIN_NODE* fb = nullptr;
        int status = 0;
        ag_shells_intersect(A, B, pairs, nullptr, 0, &fa, &fb, &status);
        if (stopAt < 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(gPgPairs, 2);
            EXPECT_EQ(gPgCalls.size(), 3u); // begin and one poll per pair
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(gPgPairs, 1);
        }
        ag_chain_list_free(&fa, 1);
        ag_chain_list_free(&fb, 1);
    }
    ag_pair_map_free(&pairs);
    ag_free(&A);
    ag_free(&B);
    ag_services = saved;
}
