/*
 * Counts the steps of one process-wide progress run and passes them to an installed callback. A
 * run opens with begin, advances with step and closes with end, a nonzero callback result or a new
 * callback. Owner 0 means no run, so steps go on without a call.
 */
#include "Components/Geometry/IntersectionCurves/agProgress.h"

namespace {

struct PgState {
    AG_PROGRESS_CB callback = nullptr;
    int owner = 0;
    int total = 0;
    int count = 0;
};

PgState& pgState() {
    static PgState state;
    return state;
}

void pgClear(PgState& s) {
    s.owner = 0;
    s.total = 0;
    s.count = 0;
}

} // namespace

int ag_progress_set_callback(AG_PROGRESS_CB callback) {
    PgState& s = pgState();
    s.callback = callback;
    pgClear(s);
    return 0;
}

int ag_progress_begin(int owner, int total) {
    PgState& s = pgState();
    // Runs do not nest: after a second begin the first owner's steps return 1 silently and its end
    // returns its own id.
    if (s.callback == nullptr || s.owner != 0) {
        s.owner = 0;
        return 0;
    }
    if (total < 1 || owner < 1)
        return -1;
    s.owner = owner;
    s.total = total;
    s.count = 0;
    s.callback(0, total);
    return 0;
}

int ag_progress_step(int owner) {
    PgState& s = pgState();
    if (s.owner == 0 || s.callback == nullptr)
        return 1;
    if (owner == s.owner)
        ++s.count;
    if (s.callback(s.count, s.total) == 0)
        return 1;
    pgClear(s);
    return 0;
}

int ag_progress_end(int owner) {
    PgState& s = pgState();
    if (owner <= 0 || owner != s.owner)
        return owner;
    pgClear(s);
    return s.callback != nullptr ? s.callback(0, 0) : 0;
}

int ag_progress_check(int key) {
    return ag_progress_step(key);
}
