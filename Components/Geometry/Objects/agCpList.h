#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The control-point list `AG_CP_LIST` (class 8): a null-terminated chain
/// of n points of dim coordinates with a kept box; next and prev link the
/// members of a list of control-point lists (`AG_CPL_LIST`). Built with
/// `ag_cp_list_new` of the kernel.
/// Threads: one thread at a time; the transforms keep no shared state.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_cp_list_register(AG_CLASS_RECORD** table);
