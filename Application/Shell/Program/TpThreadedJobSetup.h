#pragma once

/// Runs the document's open and save and the canvas scale and turn as
/// background jobs: the UI thread waits for each, with the progress dialog
/// for a large file or canvas. Called once at start-up.
void installThreadedJobs();
