#pragma once

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <string>

/// Drawing targets for the tests of device contexts and of the drawing
/// surface.
namespace GdiTestSupport {

/// A visible popup window of the default procedure (its class registered
/// under that name on first use) at (x, y).
inline HWND createPlainWindow(const char16_t* className, int x, int y, int width, int height) {
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, className, u"", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

/// A memory context over a small 32-bit section, top-down or bottom-up.
class SectionCanvas {
public:
    SectionCanvas(int width, int height, bool bottomUp)
        : width_(width), height_(height), bottomUp_(bottomUp) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = bottomUp ? height : -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~SectionCanvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// The pixel at (x, y) counted from the top, as the memory holds it.
    uint32_t& at(int x, int y) {
        int row = bottomUp_ ? height_ - 1 - y : y;
        return static_cast<uint32_t*>(bits_)[row * width_ + x];
    }
    void fill(uint32_t pixel) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                at(x, y) = pixel;
    }
    /// '#' where the pixel equals `ink`, '.' elsewhere, one row per line.
    std::string map(uint32_t ink) {
        std::string s;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x)
                s += at(x, y) == ink ? '#' : '.';
            s += '\n';
        }
        return s;
    }

    SectionCanvas(const SectionCanvas&) = delete;
    SectionCanvas& operator=(const SectionCanvas&) = delete;

private:
    int width_, height_;
    bool bottomUp_;
    void* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace GdiTestSupport
