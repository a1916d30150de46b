#pragma once

/// Runs the document's open and save and the canvas scale and turn as
/// background jobs: the UI thread waits for each, with the progress dialog
/// for a large file or canvas. Called once at start-up.
void installThreadedJobs();

/// The program's worker threads for batches of threaded tasks (the layer
/// warp's triangle rows, a shader's fresh tiles): started when the
/// application runs, stopped and joined by its shutdown, so that no worker
/// is alive while the process exits. Each is harmless when repeated.
void startProgramTaskQueue();
void stopProgramTaskQueue();
