#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The assembly `AG_ASSEMBLY` (class 30): a ring of parts, owned, with a
/// kept three-dimensional box.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_assembly_register(AG_CLASS_RECORD** table);
