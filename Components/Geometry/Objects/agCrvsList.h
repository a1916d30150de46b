#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The curve list `AG_CRVS_LIST` (class 13): n links in a null-terminated
/// chain from crvs0, each owning a curve, and a current link. The list
/// keeps no box; its box is the union of its curves' boxes, made on every
/// request. Lists are made with `ag_crvs_list_new` and filled with
/// `ag_crvs_list_append` of the kernel.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_crvs_list_register(AG_CLASS_RECORD** table);
