#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cstdint>

/// A rectangle of a draw image, origin at the bottom left.
struct TpDrawRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

/// An off-screen image of the paint core's image library that the program
/// draws user-interface graphics into (outlines, guides, labels, text), so
/// that they can be composited like any other image: a 4-channel 8-bit
/// in-memory image over pixel memory its subclass provides, with drawing
/// operations. Coordinates have their origin at the bottom-left corner, y
/// growing upwards; text sizes are in points. A colour given as null means
/// none (for pens, opaque black where a stroke is drawn anyway).
///
/// Ownership: reference counted like every image (`create` of a subclass
/// gives an image nobody holds yet). Threads: UI thread.
class TpDrawImage : public ilDKMemoryImg {
public:
    /// Over caller pixels of width x height (4 channels, rows bottom-up).
    TpDrawImage(void* pixels, int32_t width, int32_t height);
    ~TpDrawImage() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    /// Brackets a series of drawing calls.
    virtual void beginDrawing() = 0;
    /// A polyline through `count` points (x, y pairs), closed or open.
    virtual void drawPolyline(int32_t count, const float* points, const ktColor* color,
                              float width, bool closed, const float* dashes,
                              int32_t dashCount) = 0;
    /// Filled with `fill` when given; outlined with `stroke` when given, or
    /// in black when there is no fill either.
    virtual void drawRectangle(const TpDrawRect& rect, const ktColor* stroke, const ktColor* fill,
                               float width, const float* dashes, int32_t dashCount) = 0;
    /// An ellipse about its centre: radius 0.25 .. 2048, aspect (height to
    /// width) 0.01 .. 1, turned by the angle in degrees (outside 0 .. 360:
    /// 0), pen width 0.5 .. 100.
    virtual void drawEllipse(float centreX, float centreY, float radius, float aspect,
                             float degrees, const ktColor* stroke, const ktColor* fill, float width,
                             const float* dashes, int32_t dashCount) = 0;
    /// The box `drawTextSimple` would take at (0, 0), aligned near.
    virtual TpDrawRect measureTextSimple(const ktString::IString& text, float size,
                                         const ktString::IString& fontName);
    /// `drawText` without styles and line offset.
    virtual void drawTextSimple(const ktString::IString& text, float x, float y, float size,
                                const ktColor* color, int32_t alignment,
                                const ktString::IString* fontName, TpDrawRect* out);
    /// Draws the text with the bottom of its box `lineOffset` below y, or,
    /// with `out`, only measures it (nothing is drawn). Alignment 0 near,
    /// 1 centre, 2 far (x is the text's left, middle or right).
    virtual void drawText(const ktString::IString& text, float x, float y, float size,
                          const ktColor* color, int32_t alignment,
                          const ktString::IString* fontName, TpDrawRect* out, bool bold,
                          bool italic, bool underline, bool strikeout, float lineOffset) = 0;
    virtual void endDrawing() = 0;
    /// The font's line spacing and descent in pixels; both -1 when no font
    /// can be had.
    virtual void fontMetrics(float& lineSpacing, float& descent, const ktString::IString& fontName,
                             float size, bool bold, bool italic, bool underline,
                             bool strikeout) = 0;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

protected:
    int32_t width_;
    int32_t height_;
};
