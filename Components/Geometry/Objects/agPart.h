#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The part `AG_PART` (class 29): a ring of shells, owned; in a ring of
/// the parts of an assembly. A part keeps no box of its own.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_part_register(AG_CLASS_RECORD** table);
