#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The curve/curve intersection result `AG_XCC_HEADER` (class 14, under
/// `AG_OB`): the two intersected curves, referenced, and the ring of data
/// points it owns. It has no stream form.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_xcc_header_register(AG_CLASS_RECORD** table);
