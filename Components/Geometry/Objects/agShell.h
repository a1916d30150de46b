#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The shell `AG_SHELL` (class 28): a ring of faces, owned, meeting along
/// twinned trimming edges; closed outer (1), closed inner (-1) or open (0)
/// with unpaired edges. Its stream record keeps the twin links between the
/// trimming edges of all its faces.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_shell_register(AG_CLASS_RECORD** table);
