#pragma once

/// Progress reporting of long geometry operations (the face/face
/// intersection over two rings of faces): one callback that the
/// application may install, called with (done, total), returning nonzero
/// to cancel; and the state of the one running progress run (owner id,
/// total, count). Without a callback every step simply goes on.
/// Threads: process-wide, unguarded state; one thread at a time.

using AG_PROGRESS_CB = int (*)(int done, int total);

/// Stores the callback (or none) and ends any run. Returns 0.
int ag_progress_set_callback(AG_PROGRESS_CB callback);
/// Starts a run: 0, or -1 for a total or owner id below 1. Without a
/// callback, or while a run is active, the active run ends and none starts.
int ag_progress_begin(int owner, int total);
/// 1 to go on, 0 when the callback asked to stop (the run then ends). The
/// owner's id counts a step; any other id only polls.
int ag_progress_step(int owner);
/// Ends the owner's run and tells the callback (0, 0); its result, or the
/// id unchanged when it is not the owner.
int ag_progress_end(int owner);
/// The kernel's progress entry: a step of the given key.
int ag_progress_check(int key);
