#pragma once

/// The channels of the general log (ktLog) that the window toolkit writes
/// its diagnostic lines on; both are off until someone enables them.
namespace ktUI {

/// Event dumps (InputEvent::dump).
inline constexpr const char* kEventLogChannel = "UIEvents";
/// The ends of the toolkit's native objects, as the platform reports them.
inline constexpr const char* kToolkitLogChannel = "UIToolkit";

} // namespace ktUI
