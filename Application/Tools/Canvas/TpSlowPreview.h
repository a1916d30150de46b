#pragma once

/// The rule by which a canvas tool's live preview shows the wait cursor:
/// a preview that took more than kSlowSeconds makes the next one show it,
/// so a drag that has become slow says so while the pen keeps moving, and
/// a single slow step does not make every later fast one flicker.
/// One process-wide state, kept by the tools that time their previews.
/// Threads: UI thread only.
namespace TpSlowPreview {

inline constexpr double kSlowSeconds = 0.2;

/// The last timed preview took more than kSlowSeconds.
bool isSlow();
/// Notes how long the preview just made took, in seconds.
void record(double seconds);
/// Back to the state at start-up (no preview timed yet, not slow).
void reset();

} // namespace TpSlowPreview
