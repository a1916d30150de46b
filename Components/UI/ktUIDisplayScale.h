#pragma once

namespace ktUI {

/// The display scale of the toolkit: 1 on an ordinary display, 2 on a
/// double-resolution one, measured by the program at start-up. Every window
/// starts with it as its scale factor, and the binding converts between
/// toolkit coordinates and the display's pixels by it, so layouts keep their
/// sizes in toolkit units while pictures and text are drawn with the
/// display's pixels. Set it before the first window is built; values of 0
/// or less mean 1.
/// Threads: UI thread.
void setDisplayScale(float scale);
float displayScale();

} // namespace ktUI
