#pragma once

#include "Application/Shell/TpDrawImage.h"

#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/Window/Windows.h"

#include <memory>

class ktDrawDib;

/// The draw image of this platform: a 32-bit DIB section whose pixel
/// memory is the image's own (bytes blue, green, red, alpha, the bottom row
/// first, so row 0 of the DIB is row 0 of the image), drawn through the
/// codec service's Graphics on a memory context: shapes anti-aliased, text
/// laid out with the fonts' design metrics. What is drawn is in the image
/// at once; nothing is copied.
///
/// Faces: a font name is looked up among the families the main window's
/// context enumerates, so that a family whose only face is bold (or
/// italic, ...) is drawn in that face; a font that cannot be had falls back
/// to the family of the default GUI font, then to "Arial".
///
/// Ownership: reference counted. Threads: UI thread.
class TpWin32DrawImage : public TpDrawImage {
public:
    /// A new image (count 0); a width or height of 0 is taken as 1. Null
    /// when the section cannot be made.
    static TpWin32DrawImage* create(int32_t width, int32_t height);
    ~TpWin32DrawImage() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    void beginDrawing() override;
    void drawPolyline(int32_t count, const float* points, const ktColor* color, float width,
                      bool closed, const float* dashes, int32_t dashCount) override;
    void drawRectangle(const TpDrawRect& rect, const ktColor* stroke, const ktColor* fill,
                       float width, const float* dashes, int32_t dashCount) override;
    void drawEllipse(float centreX, float centreY, float radius, float aspect, float angle,
                     const ktColor* stroke, const ktColor* fill, float width, const float* dashes,
                     int32_t dashCount) override;
    void drawText(const ktString::IString& text, float x, float y, float size,
                  const ktColor* color, int32_t alignment, const ktString::IString* fontName,
                  TpDrawRect* out, bool bold, bool italic, bool underline, bool strikeout,
                  float lineOffset) override;
    void endDrawing() override;
    void fontMetrics(float& lineSpacing, float& descent, const ktString::IString& fontName,
                     float size, bool bold, bool italic, bool underline,
                     bool strikeout) override;

    ktDrawDib* dib() const { return dib_.get(); }
    HDC memoryDC() const { return memoryDC_; }

    /// Where the main window is found: its context lists the font families
    /// (null, or no window: no list).
    static void setMainWindow(HWND (*current)());
    /// The resolution of the screen in dots per inch down (96 without a
    /// screen context).
    static float screenDpiY();

private:
    TpWin32DrawImage(std::unique_ptr<ktDrawDib> dib, void* bits, int32_t width, int32_t height);

    std::unique_ptr<ktDrawDib> dib_;
    HDC memoryDC_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
};
