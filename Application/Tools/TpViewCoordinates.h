#pragma once

struct ImageBox;

/// Points and boxes between the canvas (coordinates of the current layer
/// stack, y up) and the canvas view (view pixels, y up from the bottom
/// edge), through the paint manager's view transform of the current stack.
/// They keep no state; without a current stack points stay unchanged.
/// Threads: UI thread.

/// Canvas to view, in place.
void currentStackToView(float& x, float& y);
/// View to canvas, in place.
void viewToCurrentStack(float& x, float& y);
/// Canvas to view in whole pixels, each truncated toward zero.
void currentStackToViewInt(int& x, int& y);
/// Canvas to view with the stack origin added first and the transform
/// applied directly (the layer placement of a transform in progress).
void currentStackToViewFromOrigin(float& x, float& y);
/// Replaces a canvas box by the view box that covers it: the two corners
/// mapped as they come while the view is not turned, else the box around
/// the four mapped corners.
void currentStackBoxToView(ImageBox& box);
/// Turns the point about (cx, cy) by -angle degrees (clockwise for a
/// positive angle, y up); nothing for an angle of exactly 0.
void rotatePointAbout(float* point, float angle, float cx, float cy);
