#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

#include <cstdint>
#include <vector>

/// What one paint of the canvas window shows, as the canvas view hands it to
/// the code that draws into the window: the canvas rendered at the view's
/// zoom and pan, the turn of the view, and what lies above the canvas.
///
/// Every picture is 32-bit pixels in the display's byte order (blue, green,
/// red, alpha in memory), the bottom row first, x from the left; positions
/// and boxes are view pixels with y upward from the bottom edge. The canvas
/// is opaque; overlay pictures carry premultiplied alpha. Pointers stay
/// valid until the next paint of the same view.
struct TpCanvasFrame {
    /// One picture drawn above the canvas: its lower-left corner and its
    /// opacity (0..1).
    struct Picture {
        const uint8_t* pixels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t x = 0;
        int32_t y = 0;
        float opacity = 1.0f;
    };
    /// A line through points (view pixels), open or closed, one pixel wide.
    /// A stipple draws only the pixels whose bit (low bit first, one bit per
    /// pixel along the line, repeating every 16) is set; 0xFFFF is solid.
    struct Line {
        std::vector<float> points; ///< x0, y0, x1, y1, ...
        bool closed = false;
        uint32_t colour = 0xFF000000u; ///< 0xAARRGGBB
        uint16_t stipple = 0xFFFF;
    };
    /// What lies above the canvas, in drawing order: a picture or a line.
    struct Item {
        bool isLine = false;
        Picture picture;
        Line line;
    };

    /// The canvas at the view's zoom and pan, width x height pixels.
    const uint8_t* canvas = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    /// The view's turn in degrees (counter-clockwise with y up) about the
    /// centre; 0 shows the canvas pixel for pixel.
    float rotation = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    std::vector<Item> items;
    /// The part of the view that changed and is to be shown; an empty box
    /// shows the whole view.
    ImageBox changed;
};
