#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The general list `AG_LIST` (class 6): a closed ring of links, each
/// holding an object of any class, owned or shared, with a cursor. Owned
/// objects are freed with their link; transforms copy shared objects first
/// so that their other owners keep them unchanged.
/// Threads: one thread at a time, like the rest of the library.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_list_register(AG_CLASS_RECORD** table);

/// Adds a link holding ob after the cursor (after the last link when the
/// cursor is null; the whole ring of an empty list) and moves the cursor to
/// it; the link owns ob when own is odd. Null for a null list.
AG_LIST_LINK* ag_list_add(AG_LIST* list, void* ob, int own);
/// Appends a lone link (its own ring links are overwritten) at the end of
/// the list's ring, before its first link (it becomes the ring of an empty
/// list), and counts it; the cursor stays. The link's ownership flag is
/// kept. Nothing for a null list or link.
void ag_list_ring_append(AG_LIST* list, AG_LIST_LINK* link);
/// Removes the cursor's link, freeing its object when owned; the cursor
/// moves to the following link. 0, or -1 for a null list or a list whose
/// cursor is missing while it has links (or set while it has none).
int ag_list_remove(AG_LIST* list);
/// The object of the cursor's link; the cursor advances. Null for a null
/// or empty list or a null cursor.
void* ag_list_next(AG_LIST* list);
