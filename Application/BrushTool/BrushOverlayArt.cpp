/*
 * Draws the brush's two overlay pictures through the process-wide set of drawing functions, and
 * does nothing until all three of them are set. The rope is redrawn piecemeal: the caller keeps a
 * box between calls, which tells the next call what to erase. The rings clear and redraw their
 * whole picture each time.
 */
#include "Application/BrushTool/BrushOverlayArt.h"

#include "Components/PaintCore/Memory/ilImage.h"

#include <algorithm>
#include <cmath>

namespace {

const ktColor kOverlayClear(0.0f, 0.0f, 0.0f, 0.0f);

} // namespace

BrushOverlayArt& brushOverlayArt() {
    static BrushOverlayArt art;
    return art;
}

void drawBrushRope(ilImage* image, float x0, float y0, int32_t box[4]) {
    const BrushOverlayArt& art = brushOverlayArt();
    if (!image || !art.isFilled())
        return;
    // The old line goes first, since the new one may cross its box. When the function returns
    // early, the box stays as it was and still names what is on the picture.
    if (box[2] > 0 && box[3] > 0)
        (void)image->fillRectWithColor(box[0], box[1], box[2], box[3], kOverlayClear);
    const float side = static_cast<float>(image->getWidth());
    // The middle of the centre pixel: a width of 64 gives 32.5. The width serves for both axes, so
    // the picture has to be square.
    const float half = static_cast<float>(image->getWidth() / 2) + 0.5f;
    const float dashes[2] = {3.0f, 3.0f};
    art.line(image, x0, y0, half, half, ktColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, nullptr, 0);
    art.line(image, x0, y0, half, half, ktColor(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, dashes, 2);
    // The smoothed pen reaches a pixel and a half past the line's ends.
    const float left = std::max(std::floor(std::min(x0, half)) - 2.0f, 0.0f);
    const float bottom = std::max(std::floor(std::min(y0, half)) - 2.0f, 0.0f);
    const float right = std::min(std::ceil(std::max(x0, half)) + 2.0f, side);
    const float top = std::min(std::ceil(std::max(y0, half)) + 2.0f, side);
    // With a side of 64 and x0 = 10.2, left is 10 - 2 = 8 and right is 33 + 2 = 35, so the box
    // starts at 8 and is 27 wide.
    box[0] = static_cast<int32_t>(left);
    box[1] = static_cast<int32_t>(bottom);
    box[2] = std::max(static_cast<int32_t>(right - left), 0);
    box[3] = std::max(static_cast<int32_t>(top - bottom), 0);
}

void drawBrushOutlineRings(ilImage* image, float radius, float squish, float degrees) {
    const BrushOverlayArt& art = brushOverlayArt();
    if (!image || !art.isFilled())
        return;
    const int32_t side = image->getWidth();
    // With one-pixel pens, a radius of 10 puts white on 9 to 10 and black on 10 to 11, so the two
    // rings meet at the stamp's edge.
    const float centre = static_cast<float>(side / 2) + 0.5f;
    (void)image->fillRectWithColor(0, 0, side, image->getHeight(), kOverlayClear);
    // A white ring inside a black one shows on any colour of canvas.
    art.ellipse(image, centre, centre, radius - 0.5f, squish, degrees,
                ktColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    art.ellipse(image, centre, centre, radius + 0.5f, squish, degrees,
                ktColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
}
