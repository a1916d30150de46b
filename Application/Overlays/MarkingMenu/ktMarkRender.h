#pragma once

namespace Gdiplus {
class Bitmap;
}
class ktMarkTextItem;

/// What a marking menu draws itself through. Coordinates are menu
/// coordinates (y upwards) relative to the renderer's current origin,
/// which `translate` moves. One renderer serves one drawing pass; UI
/// thread only.
class ktMarkRender {
public:
    virtual ~ktMarkRender() = default;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    /// (x, y) is the top-left corner of the list.
    virtual void drawListFrame(float x, float y, float width, float height) = 0;
    virtual void drawCentreMark(bool highlighted) = 0;
    /// The image at its own size, centred on (x, y); nothing without one.
    virtual void drawImage(Gdiplus::Bitmap* image, float x, float y) = 0;
    /// The text item centred on (x, y).
    virtual void drawTextItem(const ktMarkTextItem& item, float x, float y) = 0;
    virtual void drawOptionBox(float x, float y, float size, int state) = 0;
    virtual void translate(float dx, float dy) = 0;
};
