#include "Application/Document/Win32/TpWin32SketchWindow.h"

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Cursors.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char16_t kClass[] = u"com.tamro.TpWin32SketchWindowQuillmereNuvexEdition1";
constexpr uint32_t kBackground = 0xFF808080; // opaque grey, blue first

// Premultiplied source over an opaque destination.
uint32_t over(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255)
        return s;
    if (a == 0)
        return d;
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        uint32_t v = sc + (dc * (255 - a) + 127) / 255;
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

} // namespace

const char16_t* TpWin32SketchWindow::className() {
    return kClass;
}

TpWin32SketchWindow::TpWin32SketchWindow() = default;

TpWin32SketchWindow::~TpWin32SketchWindow() {
    display_.reset();
    if (hwnd_ && IsWindow(hwnd_))
        DestroyWindow(hwnd_);
}

bool TpWin32SketchWindow::build(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!registerWindowClass(kClass, nullptr, LoadCursorW(nullptr, IDC_ARROW), nullptr,
                             CS_DBLCLKS))
        return false;
    return create(kClass, nullptr, nullptr, RECT{x, y, x + width, y + height},
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_APPWINDOW,
                  u"Verniq Quillmere Nuvex Edition");
}

void TpWin32SketchWindow::makeDisplay(int32_t width, int32_t height) {
    display_.reset();
    displayBits_ = nullptr;
    if (width > 0 && height > 0)
        display_ = std::make_unique<ktDrawDib>(32, width, height, &displayBits_);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// The first size came while the window was being made, before it reached
// this object.
void TpWin32SketchWindow::onCreated() {
    RECT client;
    GetClientRect(hwnd_, &client);
    makeDisplay(client.right, client.bottom);
}

void TpWin32SketchWindow::onSize(int32_t width, int32_t height) {
    makeDisplay(width, height);
}

void TpWin32SketchWindow::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (dc && display_ && displayBits_) {
        const int32_t w = display_->width(), h = display_->height();
        auto* out = static_cast<uint32_t*>(displayBits_);
        std::fill(out, out + static_cast<size_t>(w) * h, kBackground);
        TpSketchDocument* document = TpSketchDocumentManager::instance().current();
        ilImageRef canvas = document ? document->compositeImage() : ilImageRef();
        if (canvas) {
            // The canvas at 100 %, centred; both have their bottom row
            // first.
            const int32_t cw = canvas->getWidth(), ch = canvas->getHeight();
            std::vector<uint32_t> row(static_cast<size_t>(std::max(cw, 1)));
            const int32_t left = (w - cw) / 2, bottom = (h - ch) / 2;
            for (int32_t y = 0; y < ch; ++y) {
                int32_t dy = bottom + y;
                if (dy < 0 || dy >= h)
                    continue;
                canvas->readRegion(0, y, 0, cw, 1, 1, row.data(), 0, y, 0, cw, 1, 1, nullptr);
                for (int32_t x = 0; x < cw; ++x) {
                    int32_t dx = left + x;
                    if (dx >= 0 && dx < w) {
                        uint32_t& d = out[static_cast<size_t>(dy) * w + dx];
                        // A transparent canvas shows white paper.
                        d = over(row[static_cast<size_t>(x)], 0xFFFFFFFF);
                    }
                }
            }
        }
        display_->draw(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    }
    EndPaint(hwnd_, &ps);
}

void TpWin32SketchWindow::onDestroy() {
    TpWin32Window::onDestroy();
    PostQuitMessage(0);
}

LRESULT TpWin32SketchWindow::onAppMessage(UINT message, WPARAM, LPARAM lParam) {
    auto block = reinterpret_cast<HGLOBAL>(lParam);
    if (!block)
        return 0;
    if (message == WM_APP + 9 && open_) {
        if (const auto* path = static_cast<const char16_t*>(GlobalLock(block))) {
            std::u16string copy(path, platStrLen16(path));
            GlobalUnlock(block);
            open_(copy.c_str());
        }
    }
    if (message == WM_APP + 8 || message == WM_APP + 9)
        GlobalFree(block);
    return 0;
}
