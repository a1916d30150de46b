#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The surface list `AG_SRFS_LIST` (class 21): a counted chain of links,
/// each owning an object (normally a surface) reached only through the
/// generic operations, so that any registered object can be an element.
/// The list keeps no box; its box is the union of its elements' boxes.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_srfs_list_register(AG_CLASS_RECORD** table);

/// A new link holding ob, placed before next and after prev (either may be
/// null), both neighbours relinked to it; null when storage is short.
AG_SRFS* ag_srfs_new(AG_SRFS* next, AG_SRFS* prev, void* ob);
/// Frees the link's element and the link; clears the reference.
void ag_srfs_free(AG_SRFS** link);
/// Frees an element through its class.
void ag_srfs_element_free(void** ob);
/// Appends a link holding ob after the last one; nothing for a null list
/// or element. The first element also becomes srfs0 and srfs.
void ag_srfs_list_append(AG_SRFS_LIST* list, void* ob);
/// A new list holding ob (n 1), or an empty list for null.
AG_SRFS_LIST* ag_srfs_list_of(void* ob);
