#pragma once

#include <cstdint>
#include <utility>

namespace ktUndo {
class Group;
}

/// Where the paint core's undo records meet the application's undo history.
///
/// An operation that changes the document opens one named undo group from
/// the undo manager and makes it the open undo group; every paint-core
/// record made while it is open joins that group as a `TpPaintCoreCommand`.
/// A record made while no group is open (a brush stroke) becomes a group
/// "GenericPaintCore" of its own. Operations do not nest: there is one open
/// group at a time.
///
/// Threads: UI thread only.

/// Makes the group (null clears it) the open undo group and, in the same
/// call, holds (group not null) or releases the updates of the layer user
/// interface, so that the layer list redraws once when the group is done.
void setOpenUndoGroup(ktUndo::Group* group);
/// The same without touching the user interface (the selection and
/// transform tools).
void setOpenUndoGroupQuietly(ktUndo::Group* group);
/// The open undo group, or null.
ktUndo::Group* openUndoGroup();

/// Holds (block true) or releases the updates of the layers editor palette
/// (palette interface) and of the layer pane (pane interface), with refresh.
void blockLayerInterfaceUpdates(bool block);

/// Called by the paint undo list with the handle of every record it
/// appends: adds a `TpPaintCoreCommand` for the handle to the open group, or
/// to a new group "GenericPaintCore" of the process-wide undo manager, and
/// marks the document modified. False when there is no group to add to
/// (no undo manager).
bool paintCoreUndoCallback(int32_t handle);

/// Registers `paintCoreUndoCallback` with the paint undo list; false while
/// no paint core is hooked in.
bool installPaintCoreUndoCallback();

/// A new named group of the process-wide undo manager, or null without
/// one.
ktUndo::Group* newUndoGroup(const char* name);

/// Builds a command in the group (which owns it from then on) and runs its
/// `doIt` once, answering the result; false, with nothing built, without a
/// group.
template <class Command, class... Values>
bool runNewCommand(ktUndo::Group* group, Values&&... values) {
    if (!group)
        return false;
    return (new Command(group, std::forward<Values>(values)...))->doIt();
}
