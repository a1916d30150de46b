#pragma once

#include "Components/Base/Utility/ktColor.h"

#include <cstdint>

class ilImage;

/// How the brush draws the pictures it lays over the canvas (the
/// steady-stroke rope and the outline rings): the program fills it with its
/// draw image, whose lines and ellipses are smoothed. Until it is filled
/// the brush shows neither picture. Coordinates are the image's pixels,
/// origin at the bottom left, y up.
///
/// Threads: UI thread.
struct BrushOverlayArt {
    /// A new 4-channel image nobody holds yet, or null.
    ilImage* (*create)(int32_t width, int32_t height) = nullptr;
    /// A line of the colour and pen width; dash lengths in pixels (none:
    /// solid).
    void (*line)(ilImage* image, float x0, float y0, float x1, float y1, const ktColor& color,
                 float width, const float* dashes, int32_t dashCount) = nullptr;
    /// An unfilled ellipse about its centre: height = width x aspect,
    /// turned by the angle in degrees.
    void (*ellipse)(ilImage* image, float centreX, float centreY, float radius, float aspect,
                    float degrees, const ktColor& color, float width) = nullptr;

    bool isFilled() const { return create && line && ellipse; }
};

/// The process's one set of drawing functions.
BrushOverlayArt& brushOverlayArt();

/// The steady-stroke rope on its picture (filled drawing functions): a
/// line from (x0, y0) to the picture's centre, white and solid, then light
/// blue dashed 3 on 3 over it. Only the box of the line drawn before is
/// cleared (the rest of the picture is clear already): `box` (x, y, width,
/// height) names it on entry and the new line's box on return; an empty
/// box clears nothing.
void drawBrushRope(ilImage* image, float x0, float y0, int32_t box[4]);
/// Clears the picture and draws the outline: a white ring of the radius
/// less half a pixel inside a black one of the radius plus half a pixel,
/// both about the centre pixel's centre, squished and turned like the
/// stamp.
void drawBrushOutlineRings(ilImage* image, float radius, float squish, float degrees);
