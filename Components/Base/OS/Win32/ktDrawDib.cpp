/*
 * Keeps an off-screen pixel buffer as a DIB section, draws outlines into it and copies it to a
 * window. The constructor builds the header with its colour table or masks, and the section made
 * from it supplies `bits_`, the memory that `draw`, `drawWith` and `printPixels` work on. GDI+
 * draws straight into that memory, so an outline reaches a window when `draw` next copies its
 * area. The phase of the moving dashes is shared by all objects of the class.
 */
#include "Components/Base/OS/Win32/ktDrawDib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/GDI/DibSection.h"

namespace {

float gMarchingAntsPhase = 0.0f;

// The 16 colours of the standard VGA palette, red, green, blue.
constexpr uint8_t kVga[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Number of 4-byte slots to reserve after the header. Depths without a case, such as 24, get none.
size_t tableEntries(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    case 16:
    case 32:
        return 3; // three masks
    default:
        return 0;
    }
}

} // namespace

ktDrawDib::ktDrawDib(int bitsPerPixel, int width, int height, void** bits)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel) {
    // Cleared first so that the caller sees null even when the header allocation fails and the
    // constructor returns early.
    if (bits)
        *bits = nullptr;
    const size_t entries = tableEntries(bitsPerPixel);
    // At 8 bits per pixel this is 40 + 256 * 4 = 1064 bytes.
    const size_t bytes = sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD);
    // Zeroed memory matters: the header fields not set below must be 0, and entry 0 of the 1-bit
    // table is left as black.
    info_ = static_cast<BITMAPINFO*>(std::calloc(1, bytes));
    if (!info_)
        return;
    BITMAPINFOHEADER& h = info_->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height; // bottom-up
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitsPerPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(int64_t(width) * height * 4);
    RGBQUAD* table = info_->bmiColors;
    // Each mask fills one 4-byte table slot, so the three take the place of three colours.
    auto setMasks = [&](DWORD r, DWORD g, DWORD b) {
        DWORD masks[3] = {r, g, b};
        std::memcpy(table, masks, sizeof masks);
    };
    switch (bitsPerPixel) {
    case 1:
        table[1] = RGBQUAD{255, 255, 255, 0};
        break;
    case 4:
        // `RGBQUAD` starts with blue, so the red, green, blue rows of `kVga` are read backwards:
        // entry 1, {128, 0, 0}, becomes blue 0, green 0, red 128.
        for (int i = 0; i < 16; ++i)
            table[i] = RGBQUAD{kVga[i][2], kVga[i][1], kVga[i][0], 0};
        break;
    case 8:
        // The index holds blue in its top 2 bits, green in the middle 3 and red in the low 3.
        // Index 200 gives blue 192, green 32, red 0; index 255 gives 192, 224, 224, so the last
        // entry is not full white.
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{uint8_t((i / 64) * 64), uint8_t(((i / 8) % 8) * 32),
                               uint8_t((i % 8) * 32), 0};
        break;
    case 16:
        h.biCompression = BI_BITFIELDS;
        setMasks(0x7C00, 0x03E0, 0x001F);
        break;
    case 32:
        setMasks(0xFF0000, 0x00FF00, 0x0000FF); // compression stays BI_RGB
        break;
    default:
        break;
    }
    bitmap_ = CreateDIBSection(nullptr, info_, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!bitmap_) {
        std::u16string text = platToUtf16("Error " + std::to_string(GetLastError()));
        MessageBoxW(nullptr, text.c_str(), u"Error", MB_OK);
        bits_ = nullptr;
    }
    if (bits)
        *bits = bits_;
    drawDib_ = DrawDibOpen();
}

ktDrawDib::~ktDrawDib() {
    // The pixel memory belongs to the section and goes with `DeleteObject`, so `bits_` is not
    // freed on its own.
    if (ownsBitmap_) {
        if (bitmap_)
            DeleteObject(bitmap_);
        std::free(info_);
    }
    // Closed whether or not it was used, so the handle never outlives us.
    if (drawDib_)
        DrawDibClose(drawDib_);
}

bool ktDrawDib::draw(HDC dc, int left, int top, int right, int bottom) {
    const int width = right - left;
    const int height = bottom - top;
    if (measureRate_) {
        stopwatch_.takeElapsed();
        stopwatch_.start();
    }
    bool ok = false;
    if (!noDrawDib_) {
        // Without a DrawDib handle or pixels the call is skipped and `ok` stays false, which leads
        // to the failure message below.
        ok = drawDib_ && bits_ &&
             DrawDibDraw(drawDib_, dc, left, top, width, height, &info_->bmiHeader, bits_, left,
                         top, width, height, DDF_SAME_HDC);
    } else if (bitmap_) {
        SetStretchBltMode(dc, HALFTONE);
        // One halftone palette serves every context for the rest of the run.
        static HPALETTE halftone = CreateHalftonePalette(dc);
        // The previous palette is kept so that the caller's context gets it back after the blit.
        HPALETTE previous = SelectPalette(dc, halftone, FALSE);
        RealizePalette(dc);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap_);
        ok = StretchBlt(dc, left, top, width, height, memory, left, top, width, height, SRCCOPY);
        // The section must be deselected before the memory context goes, since a bitmap can be
        // selected into only one context at a time.
        SelectObject(memory, old);
        DeleteDC(memory);
        if (previous)
            SelectPalette(dc, previous, FALSE);
    }
    if (measureRate_) {
        // A 1920 by 1080 blit that takes 0.01 s prints 2073600 / 10000 = 207.36.
        double seconds = stopwatch_.stop();
        std::printf("Draw rate is %f Megapixels @ %d bpp/s\n",
                    double(width) * height / (seconds * 1000000.0),
                    int(info_->bmiHeader.biBitCount));
    }
    if (!ok)
        std::printf("Drawing pixels FAILED!\n\n");
    return ok;
}

float ktDrawDib::marchingAntsPhase() {
    return gMarchingAntsPhase;
}

void ktDrawDib::setMarchingAntsPhase(float phase) {
    gMarchingAntsPhase = phase;
}

// Top is larger than bottom, matching the bottom-up rows: a 640 by 480 section gives top 480 and
// bottom 0, so bottom minus top is -480.
RECT ktDrawDib::bounds() const {
    RECT r;
    r.left = 0;
    r.top = height_;
    r.right = width_;
    r.bottom = 0;
    return r;
}

void ktDrawDib::printPixels() const {
    if (!bits_ || bitsPerPixel_ != 32)
        return;
    const auto* words = static_cast<const uint32_t*>(bits_);
    // Bottom-up memory: the top row is the last one.
    for (int y = height_ - 1; y >= 0; --y) {
        // Rows of 32-bit pixels have no padding, so the width alone is the step between rows.
        const uint32_t* row = words + size_t(y) * size_t(width_);
        for (int x = 0; x < width_; ++x)
            std::printf(x ? " %u" : "%u", row[x]);
        std::printf("\n");
    }
}

// Shared by both outline drawings. With `ants` the shape is closed whatever `closed` says.
void ktDrawDib::drawWith(const Gdiplus::PointF* points, int count, bool closed, bool ants) {
    if (!bits_ || bitsPerPixel_ != 32 || !points || count < 2)
        return;
    // The section as a bitmap over its own memory: bottom-up, so the top
    // row is the last one in memory and the rows walk backwards.
    const INT stride = width_ * 4;
    // For 100 by 50 pixels the stride is 400 and the top row starts at byte 49 * 400 = 19600; the
    // negative stride then leads down to byte 0.
    auto* top = static_cast<BYTE*>(bits_) + size_t(height_ - 1) * size_t(stride);
    Gdiplus::Bitmap surface(width_, height_, -stride, PixelFormat32bppRGB, top);
    Gdiplus::Graphics graphics(&surface);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    const Gdiplus::REAL dashes[2] = {6.0f, 6.0f};
    if (ants) {
        Gdiplus::Pen black(Gdiplus::Color(255, 0, 0, 0), 1.0f);
        Gdiplus::Pen white(Gdiplus::Color(255, 255, 255, 255), 1.0f);
        white.SetDashPattern(dashes, 2);
        // The pattern repeats every 6 + 6 = 12 units, so a phase of 12 looks the same as 0 and the
        // dashes can wrap without a jump.
        white.SetDashOffset(gMarchingAntsPhase);
        // The solid black line goes first so that it shows through the gaps between the white
        // dashes, which keeps the outline visible on light and dark pixels.
        graphics.DrawPolygon(&black, points, count);
        graphics.DrawPolygon(&white, points, count);
    } else {
        Gdiplus::Pen black(Gdiplus::Color(255, 0, 0, 0), 1.0f);
        // There is no second pen here, so the pixels in the gaps keep their colour.
        black.SetDashPattern(dashes, 2);
        if (closed)
            graphics.DrawPolygon(&black, points, count);
        else
            graphics.DrawLines(&black, points, count);
    }
}

void ktDrawDib::drawSmooth(HDC&, const Gdiplus::PointF* points, int count) {
    drawWith(points, count, true, true);
}

void ktDrawDib::drawSmoothOutline(HDC&, const Gdiplus::PointF* points, int count) {
    drawWith(points, count, false, false);
}
