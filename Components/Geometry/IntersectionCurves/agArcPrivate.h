#pragma once

/// Helpers shared by the arc module's sources; not included from elsewhere.

inline void ag_arc_status(int* status, int value) {
    if (status != nullptr)
        *status = value;
}
