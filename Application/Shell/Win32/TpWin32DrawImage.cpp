/*
 * Draws anti-aliased lines, rectangles, ellipses and text with GDI+ straight into the pixels of a
 * 32-bit DIB section. The section is made first and its bitmap selected into a memory context;
 * drawing calls then build their own Graphics on that context, so transforms and smoothing do not
 * carry over between calls. Callers count y upwards from the bottom edge: shapes get this from a
 * flipping transform, text by converting its position, since flipped glyphs would stand upside
 * down. Text calls choose their font through one face table, rebuilt for each named font.
 */
#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// While this is null, extraStyle enumerates nothing and adds no style.
HWND (*gMainWindow)() = nullptr;

// Style bits of the font-style table.
constexpr uint32_t kTableBold = 0x1;
constexpr uint32_t kTableItalic = 0x10;
constexpr uint32_t kTableUnderline = 0x100;
constexpr uint32_t kTableStrikeout = 0x1000;

/// Full face names of the last font asked for, with their style bits;
/// rebuilt by every text call that names a font.
std::map<std::u16string, uint32_t>& fontStyles() {
    // Allocated once and not deleted, so it stays valid until the process ends. One table serves
    // all images, which is why extraStyle clears it before filling it.
    static auto* table = new std::map<std::u16string, uint32_t>;
    return *table;
}

// GDI calls this for each face it finds. Returning 1 keeps the enumeration going, so skipped faces
// return 1 as well.
int enumFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM) {
    if (!(type & TRUETYPE_FONTTYPE))
        return 1;
    const auto* face = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    std::u16string full = face->elfFullName;
    // Vertical-writing faces.
    if (!full.empty() && full[0] == u'@')
        return 1;
    // With DEFAULT_CHARSET the same face can be reported once per character set; the first report
    // stands.
    if (fontStyles().count(full))
        return 1;
    // Only a weight of exactly FW_BOLD (700) sets the bold bit. An upright face of weight 600 or
    // 900 therefore ends with bits 0 and counts as plain.
    uint32_t bits = (font->lfWeight == FW_BOLD ? kTableBold : 0) |
                    (font->lfItalic ? kTableItalic : 0) |
                    (font->lfUnderline ? kTableUnderline : 0) |
                    (font->lfStrikeOut ? kTableStrikeout : 0);
    fontStyles()[full] = bits;
    return 1;
}

// The style bits the face table adds to a font name: those of the face of
// exactly that name, else those of the only kind of face the family has.
int extraStyle(const std::u16string& name) {
    std::map<std::u16string, uint32_t>& table = fontStyles();
    table.clear();
    HWND main = gMainWindow ? gMainWindow() : nullptr;
    if (main && IsWindow(main)) {
        HDC dc = GetDC(main);
        LOGFONTW lf;
        size_t n = std::min<size_t>(name.size(), LF_FACESIZE - 1);
        std::copy(name.begin(), name.begin() + static_cast<ptrdiff_t>(n), lf.lfFaceName);
        lf.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &lf, enumFace, 0, 0);
        ReleaseDC(main, dc);
    }
    // No main window or no matching face: the caller's style is used as it is.
    if (table.empty())
        return 0;
    uint32_t bits = 0;
    auto exact = table.find(name);
    if (exact != table.end()) {
        bits = exact->second;
    } else {
        // No face has the asked name, so the family decides. Several faces with a plain one among
        // them add nothing; otherwise the first in name order gives its bits. A family with only
        // "X Bold" adds bold, one with "X Bold" and "X Regular" adds none.
        bool anyPlain = false;
        for (const auto& entry : table)
            anyPlain |= entry.second == 0;
        if (!(table.size() > 1 && anyPlain))
            bits = table.begin()->second;
    }
    // The table's bits are not GDI+ values and must be translated one by one: 0x11 becomes
    // FontStyleBold | FontStyleItalic.
    return ((bits & kTableBold) ? Gdiplus::FontStyleBold : 0) |
           ((bits & kTableItalic) ? Gdiplus::FontStyleItalic : 0) |
           ((bits & kTableUnderline) ? Gdiplus::FontStyleUnderline : 0) |
           ((bits & kTableStrikeout) ? Gdiplus::FontStyleStrikeout : 0);
}

/// The font of a text call: the named one (with the face table's extra
/// style), else the default GUI font's family, else Arial.
std::unique_ptr<Gdiplus::Font> findFont(HDC dc, const IString* fontName, float size, int style,
                                        bool sayWhenMissing) {
    std::unique_ptr<Gdiplus::Font> font;
    if (fontName) {
        std::u16string name(fontName->asWChar());
        // Bits are only added to the caller's style, and they stay in force for the fallback fonts
        // below.
        style |= extraStyle(name);
        font = std::make_unique<Gdiplus::Font>(name.c_str(), size, style, Gdiplus::UnitPoint);
        // GDI+ constructors report failure through the status, so it has to be asked before the
        // font is used.
        if (font->GetLastStatus() != Gdiplus::Ok) {
            font.reset();
            if (sayWhenMissing) {
                std::printf("Requested font is not available -- Defaulting to Arial\n");
                std::fflush(stdout);
            }
        }
    }
    if (!font) {
        // The GUI font lends only its family; size and style remain those of the call.
        Gdiplus::Font gui(dc, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        Gdiplus::FontFamily family;
        gui.GetFamily(&family);
        font = std::make_unique<Gdiplus::Font>(&family, size, style, Gdiplus::UnitPoint);
        if (font->GetLastStatus() != Gdiplus::Ok)
            font = std::make_unique<Gdiplus::Font>(u"Arial", size, style, Gdiplus::UnitPoint);
    }
    return font;
}

BYTE channel(float c) {
    float v = c * 255.0f + 0.5f;
    return static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f));
}

// A null colour means opaque black. GDI+ takes alpha first.
Gdiplus::Color colorOf(const ktColor* color) {
    if (!color)
        return Gdiplus::Color(255, 0, 0, 0);
    return Gdiplus::Color(channel(color->alpha), channel(color->red), channel(color->green),
                          channel(color->blue));
}

// A pen of the colour and width; dashes are given in pixels.
Gdiplus::Pen penOf(const ktColor* color, float width, const float* dashes, int32_t dashCount) {
    Gdiplus::Pen pen(colorOf(color), width);
    // GDI+ measures dashes in pen widths, so the pixel lengths are divided by the width: 6 and 3
    // at width 2 become 3 and 1.5. A width of 0 would divide by zero and leaves the line solid;
    // entries after the sixteenth are dropped.
    if (dashes && dashCount > 0 && width > 0) {
        std::vector<float> scaled(dashes, dashes + std::min<int32_t>(dashCount, 16));
        for (float& d : scaled)
            d /= width;
        pen.SetDashPattern(scaled.data(), static_cast<INT>(scaled.size()));
    }
    return pen;
}

} // namespace

const ilTypeNode TpWin32DrawImage::typeNode = {"Win32 DrawBuffer Image", &TpDrawImage::typeNode};

TpWin32DrawImage* TpWin32DrawImage::create(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    void* bits = nullptr;
    auto dib = std::make_unique<ktDrawDib>(32, width, height, &bits);
    // Both are needed: the bitmap for the memory context, the pointer as the pixel memory handed
    // to the base class.
    if (!dib->bitmap() || !bits)
        return nullptr;
    dib->setNoDrawDib(false);
    return new TpWin32DrawImage(std::move(dib), bits, width, height);
}

TpWin32DrawImage::TpWin32DrawImage(std::unique_ptr<ktDrawDib> dib, void* bits, int32_t width,
                                   int32_t height)
    : TpDrawImage(bits, width, height), dib_(std::move(dib)) {
    // If no context can be had, the image still exists with its pixels, and the drawing methods
    // return at once. The bitmap that was selected before is kept because the destructor must put
    // it back.
    memoryDC_ = CreateCompatibleDC(nullptr);
    if (memoryDC_)
        previousBitmap_ = SelectObject(memoryDC_, dib_->bitmap());
}

// The order matters: GDI does not delete a bitmap that is still selected into a context, so the
// old one is put back and the context deleted before the DIB goes.
TpWin32DrawImage::~TpWin32DrawImage() {
    if (memoryDC_) {
        SelectObject(memoryDC_, previousBitmap_);
        DeleteDC(memoryDC_);
    }
    dib_.reset();
}

const char* TpWin32DrawImage::getTypeName() const {
    return typeNode.key;
}

const ilTypeNode* TpWin32DrawImage::getTypeChain() const {
    return &typeNode;
}

// A function is stored rather than a handle and is called at each named-font lookup, so a main
// window made later is still found.
void TpWin32DrawImage::setMainWindow(HWND (*current)()) {
    gMainWindow = current;
}

float TpWin32DrawImage::screenDpiY() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 96.0f;
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<float>(dpi);
}

// Nothing to open or close here: each drawing method makes its own Graphics and finishes with it.
void TpWin32DrawImage::beginDrawing() {}

void TpWin32DrawImage::endDrawing() {}

namespace {

// The common set-up of the shapes: smoothed, and a world transform that
// turns the bottom-left origin into the section's top-left one.
void prepare(Gdiplus::Graphics& g, int32_t height) {
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Gdiplus::Matrix flip(1, 0, 0, -1, 0, 0);
    g.SetTransform(&flip);
    // Appended so that it acts after the flip, giving y' = height - y: with height 100, y 10 lands
    // on row 90. The default order would move first and flip afterwards, putting the shape outside
    // the section.
    g.TranslateTransform(0, static_cast<Gdiplus::REAL>(height), Gdiplus::MatrixOrderAppend);
}

} // namespace

void TpWin32DrawImage::drawPolyline(int32_t count, const float* points, const ktColor* color,
                                    float width, bool closed, const float* dashes,
                                    int32_t dashCount) {
    // The count is in points, so the array must hold 2 * count floats, as x and y pairs. A line
    // needs at least two points.
    if (!memoryDC_ || !points || count < 2)
        return;
    Gdiplus::Graphics g(memoryDC_);
    prepare(g, height_);
    Gdiplus::Pen pen = penOf(color, width, dashes, dashCount);
    std::vector<Gdiplus::PointF> p;
    for (int32_t i = 0; i < count; ++i)
        p.emplace_back(points[2 * i], points[2 * i + 1]);
    if (closed)
        g.DrawPolygon(&pen, p.data(), count);
    else
        g.DrawLines(&pen, p.data(), count);
}

void TpWin32DrawImage::drawRectangle(const TpDrawRect& rect, const ktColor* stroke,
                                     const ktColor* fill, float width, const float* dashes,
                                     int32_t dashCount) {
    if (!memoryDC_)
        return;
    Gdiplus::Graphics g(memoryDC_);
    prepare(g, height_);
    if (fill) {
        Gdiplus::SolidBrush brush(colorOf(fill));
        g.FillRectangle(&brush, rect.x, rect.y, rect.width, rect.height);
    }
    // The outline comes after the fill so that it lies on top. With neither colour given, the
    // shape is outlined in black.
    if (stroke || !fill) {
        Gdiplus::Pen pen = penOf(stroke, width, dashes, dashCount);
        g.DrawRectangle(&pen, rect.x, rect.y, rect.width, rect.height);
    }
}

void TpWin32DrawImage::drawEllipse(float centreX, float centreY, float radius, float aspect,
                                   float degrees, const ktColor* stroke, const ktColor* fill,
                                   float width, const float* dashes, int32_t dashCount) {
    if (!memoryDC_)
        return;
    // Out-of-range values are pulled to the nearest limit, except the angle, which becomes 0 and
    // is not wrapped: 370 draws like 0, not like 10.
    radius = std::clamp(radius, 0.25f, 2048.0f);
    aspect = std::clamp(aspect, 0.01f, 1.0f);
    if (degrees < 0.0f || degrees > 360.0f)
        degrees = 0.0f;
    width = std::clamp(width, 0.5f, 100.0f);
    Gdiplus::Graphics g(memoryDC_);
    prepare(g, height_);
    // These two calls prepend, so a point is rotated about the origin, moved to the centre and
    // only then flipped. The ellipse can thus be described around (0, 0): radius 10 and aspect 0.5
    // give x -10, y -5, width 20, height 10.
    g.TranslateTransform(centreX, centreY);
    g.RotateTransform(degrees);
    float x = -radius, y = -radius * aspect, w = 2 * radius, h = 2 * radius * aspect;
    if (fill) {
        Gdiplus::SolidBrush brush(colorOf(fill));
        g.FillEllipse(&brush, x, y, w, h);
    }
    if (stroke || !fill) {
        Gdiplus::Pen pen = penOf(stroke, width, dashes, dashCount);
        g.DrawEllipse(&pen, x, y, w, h);
    }
}

void TpWin32DrawImage::drawText(const IString& text, float x, float y, float size,
                                const ktColor* color, int32_t alignment, const IString* fontName,
                                TpDrawRect* out, bool bold, bool italic, bool underline,
                                bool strikeout, float lineOffset) {
    // Cleared before the early return, so a caller measuring an empty text reads an empty
    // rectangle.
    if (out)
        *out = TpDrawRect{};
    if (text.isEmpty() || !memoryDC_)
        return;
    int style = (bold ? Gdiplus::FontStyleBold : 0) | (italic ? Gdiplus::FontStyleItalic : 0) |
                (underline ? Gdiplus::FontStyleUnderline : 0) |
                (strikeout ? Gdiplus::FontStyleStrikeout : 0);
    std::unique_ptr<Gdiplus::Font> font = findFont(memoryDC_, fontName, size, style, false);
    Gdiplus::SolidBrush brush(colorOf(color));
    Gdiplus::StringFormat format;
    // Alignment is relative to x: 1 centres the text on it, 2 ends it there, and other values
    // start it there.
    format.SetAlignment(alignment == 1   ? Gdiplus::StringAlignmentCenter
                        : alignment == 2 ? Gdiplus::StringAlignmentFar
                                         : Gdiplus::StringAlignmentNear);
    // Text stands upright: it is placed in the section's own top-left
    // coordinates.
    Gdiplus::Graphics g(memoryDC_);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::RectF bounds;
    g.MeasureString(text.asWChar(), -1, font.get(),
                    Gdiplus::PointF(x, static_cast<float>(height_) - y), &format, &bounds);
    // With an output rectangle the call only measures and draws nothing. The y returned is the top
    // edge of the box, counted from the bottom of the image.
    if (out) {
        *out = TpDrawRect{bounds.X, static_cast<float>(height_) - bounds.Y, bounds.Width,
                          bounds.Height};
        return;
    }
    // DrawString wraps at the width of its rectangle; the slack keeps rounding from pushing the
    // end of the text to another line.
    bounds.Width += 0.1f;
    // Lifts the box by its own height so that its bottom edge sits at y; a positive lineOffset
    // moves it down. With height_ 100, y 20 and a box 30 high, the top goes from 80 to 50.
    bounds.Y += lineOffset - bounds.Height;
    g.DrawString(text.asWChar(), -1, font.get(), bounds, &format, &brush);
}

void TpWin32DrawImage::fontMetrics(float& lineSpacing, float& descent, const IString& fontName,
                                   float size, bool bold, bool italic, bool underline,
                                   bool strikeout) {
    // Both stay at -1 when no usable font or line spacing is found, so callers can tell failure
    // from a real size.
    lineSpacing = descent = -1.0f;
    int style = (bold ? Gdiplus::FontStyleBold : 0) | (italic ? Gdiplus::FontStyleItalic : 0) |
                (underline ? Gdiplus::FontStyleUnderline : 0) |
                (strikeout ? Gdiplus::FontStyleStrikeout : 0);
    std::unique_ptr<Gdiplus::Font> font = findFont(memoryDC_, &fontName, size, style, true);
    if (!font || font->GetLastStatus() != Gdiplus::Ok)
        return;
    Gdiplus::FontFamily family;
    font->GetFamily(&family);
    float heightPixels = font->GetHeight(screenDpiY());
    float units = family.GetLineSpacing(font->GetStyle());
    float cellDescent = family.GetCellDescent(font->GetStyle());
    if (units <= 0)
        return;
    // Pixels per design unit, used to bring the descent to pixels: a height of 20 pixels over 2000
    // units gives 0.01, so a descent of 400 units becomes 4 pixels.
    float factor = heightPixels / units;
    lineSpacing = units * factor;
    descent = factor * cellDescent;
}
