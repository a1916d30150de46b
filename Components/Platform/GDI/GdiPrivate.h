#pragma once

#include "Components/Platform/GDI/DeviceContextPrivate.h"
#include "Components/Platform/GDI/Gdi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The GDI module's private model: one table of objects (bitmaps, pens,
/// brushes, fonts, palettes, icons) and the drawing state of a context.
namespace PlatGdi {

enum class Type { Bitmap, Pen, Brush, Font, Palette, Icon };

struct Object {
    explicit Object(Type t) : type(t) {}
    virtual ~Object() = default;
    Type type;
    bool stock = false;
};

/// A DIB section or a compatible bitmap (a 32-bit top-down section).
struct Bitmap : Object {
    Bitmap() : Object(Type::Bitmap) {}
    ~Bitmap() override { std::free(bits); }
    BITMAPINFOHEADER header;
    DWORD masks[3] = {};
    std::vector<RGBQUAD> colors;
    unsigned char* bits = nullptr;
    size_t stride = 0; ///< bytes per row
    HDC selectedInto = nullptr;
    int width() const { return header.biWidth; }
    int height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
    bool topDown() const { return header.biHeight < 0; }
    /// The first byte of row y counted from the top.
    unsigned char* row(int y) const {
        return bits + stride * static_cast<size_t>(topDown() ? y : height() - 1 - y);
    }
};

struct Pen : Object {
    Pen() : Object(Type::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Type::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int patternWidth = 0;
    int patternHeight = 0;
    std::vector<uint32_t> pattern; ///< opaque pixels, top row first
};

struct Font : Object {
    Font() : Object(Type::Font) {}
    LOGFONTW logFont;
};

struct Palette : Object {
    Palette() : Object(Type::Palette) {}
};

struct Icon : Object {
    Icon() : Object(Type::Icon) {}
    ICONINFO info;
    HBITMAP color = nullptr; ///< own copies
    HBITMAP mask = nullptr;
};

/// Registers an object and answers its handle; `find` answers null for a
/// handle that names none (or one of another type when asked).
HGDIOBJ add(Object* object);
Object* find(HGDIOBJ handle);
template <typename T> T* findAs(HGDIOBJ handle, Type type) {
    Object* o = find(handle);
    return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
/// Guards the object and context tables. Lock order across the platform
/// layer: the window lock (`PlatWin::lock()`) first, then the font lock
/// (`fontMutex()`), then this one; code holding this lock or the font lock
/// never asks for the window lock (`validDc` and `targetOf` may take it, so
/// they are called before).
std::recursive_mutex& objectsMutex();

/// One figure of a path: points in device coordinates.
struct Figure {
    std::vector<std::pair<double, double>> points;
    bool closed = false;
};

struct State {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr; ///< memory contexts
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{};
    bool inPath = false;
    std::vector<Figure> path;
};

struct DcState {
    State current;
    std::vector<State> saved;
    std::vector<uint32_t> screen; ///< the pixels of a screen context
};

/// The context's drawing state, made on first use with the stock objects.
DcState& stateOf(HDC dc);
/// The pixel buffer of the last screen context that went (empty when none
/// is kept), for the next screen context to fill again.
std::vector<uint32_t> takeSpareScreenPixels();
/// A context that exists: a memory or screen context, or a live window
/// context. Takes the window lock: not to be called under the object or
/// font lock.
bool validDc(HDC dc);

/// What a context draws into: 32-bit pixels with a row step in pixels that
/// is negative for a bottom-up bitmap, the device origin in the target and
/// the clip (target coordinates).
struct Target {
    uint32_t* first = nullptr; ///< row 0 (the top row)
    ptrdiff_t step = 0;        ///< pixels from one row to the next below it
    int width = 0;
    int height = 0;
    POINT origin{};
    std::vector<RECT> clip;
    HDC dc = nullptr;
    uint32_t* at(int x, int y) const { return first + step * y + x; }
};

/// The target of a context; false for a context that cannot be drawn into
/// (no 32-bit pixels). A window context's pixels are looked up under the
/// window lock: not to be called under the object or font lock.
bool targetOf(HDC dc, Target* out);
/// Notes what was drawn (target coordinates) so a window context shows it.
void touched(const Target& t, const RECT& r);

/// Opaque pixel of a colour.
inline uint32_t opaque(COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline COLORREF colorOf(uint32_t pixel) {
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
               static_cast<BYTE>(pixel));
}
/// x * y / 255 rounded to the nearest integer, ties up; exact for 0..255.
constexpr uint32_t mul255(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

/// Fills the span [x0, x1) of device row y with the pixel, clipped.
void fillSpan(const Target& t, int y, int x0, int x1, uint32_t pixel);
/// Fills a device rectangle with a brush (solid or pattern), clipped.
void fillWithBrush(const Target& t, const RECT& rect, HBRUSH brush);
/// Fills a device rectangle with an opaque colour, clipped.
void fillColor(const Target& t, const RECT& rect, COLORREF color);
/// The colour of a solid brush or of a system-colour brush value.
bool solidColor(HBRUSH brush, COLORREF* color);

/// Reads the pixel of any bitmap depth as opaque 32-bit colour (palette
/// and bit fields resolved); rows counted from the top.
uint32_t readPixel(const BITMAPINFOHEADER& header, const RGBQUAD* colors, const DWORD* masks,
                   const unsigned char* rowBytes, int x);

} // namespace PlatGdi
