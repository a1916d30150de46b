#pragma once

#include <cstdint>

/// Prepares the current OpenGL context for a view of width x height pixels:
/// the viewport over the whole view, a projection with one unit per pixel
/// and the origin at the bottom-left corner (y up, as view coordinates
/// run), no depth test, lighting or dithering, tightly packed pixel rows,
/// drawing into and reading from the back buffer, premultiplied-alpha
/// blending, and a neutral grey as the clear colour. Run once after a
/// context is made current for a window, and again when its size changes.
/// Threads: the thread the context is current on.
void setUpGLView(int32_t width, int32_t height);
