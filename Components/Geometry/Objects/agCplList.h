#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The list of control-point lists `AG_CPL_LIST` (class 9): n members
/// chained through their own next and prev, and a three-dimensional box.
/// The list owns its members.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_cpl_list_register(AG_CLASS_RECORD** table);

/// Appends cpl after the last member (it becomes the first of an empty
/// list) and marks the list's box as not computed; nothing when either is
/// null.
void ag_cpl_list_append(AG_CPL_LIST* list, AG_CP_LIST* cpl);
