/*
 * Runs a superclassed system Edit control and makes it look transparent over its panel. windowProc
 * ties a window to its object through GWLP_USERDATA, offers messages to processMessage and passes
 * what that leaves to the system procedure. Notifications sent back by the parent, shifted by an
 * offset, report text changes and ask for colour, font and brush. Font and brush are made on such
 * a request and kept until released, so a new look takes a release and a redraw.
 */
#include "Components/UI/Win32/ktUIWinEditBoxImpl.h"

#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <vector>

namespace ktUI {

namespace {

// The parent is expected to send its notifications back to the field with this added: WM_COMMAND
// (0x0111) arrives as 0x2111.
constexpr UINT kEditReflectedOffset = 0x2000;

// Edit's own procedure, shared by all fields of the class; non-null also means that the class is
// registered.
WNDPROC gSystemEditProc = nullptr;

// Over the destination pixel (0x00RRGGBB), the colour with its own alpha.
uint32_t blendOver(uint32_t under, const Color* color) {
    int c[4];
    color->components(c);
    const int a = c[3];
    // Adding 127 rounds to the nearest value: src 200 over dst 100 with a = 2 gives (400 + 25300 +
    // 127) / 255 = 101, where plain truncation would give 100.
    auto mix = [a](int src, int dst) { return (src * a + dst * (255 - a) + 127) / 255; };
    const int r = mix(c[0], int((under >> 16) & 0xFF));
    const int g = mix(c[1], int((under >> 8) & 0xFF));
    const int b = mix(c[2], int(under & 0xFF));
    return uint32_t(r << 16 | g << 8 | b);
}

// A missing colour counts as fully transparent, so makeBackground() skips its layer.
int alphaOf(const Color* color) {
    if (!color)
        return 0;
    int c[4];
    color->components(c);
    return c[3];
}

} // namespace

WinEditBoxImpl::WinEditBoxImpl(EditBox* box, bool deleteOnFinalMessage)
    : box_(box), deleteOnFinalMessage_(deleteOnFinalMessage) {}

WinEditBoxImpl::~WinEditBoxImpl() {
    if (edit_) {
        // With the user data cleared, messages sent during DestroyWindow go straight to the system
        // procedure instead of to an object being destroyed, and onFinalMessage() is not called
        // for this window.
        SetWindowLongPtrW(edit_, GWLP_USERDATA, 0);
        HWND window = edit_;
        edit_ = nullptr;
        DestroyWindow(window);
    }
    releaseFont();
    releaseBackground();
}

const char16_t* WinEditBoxImpl::editClassName() {
    return u"ktUI.EDIT";
}

bool WinEditBoxImpl::registerEditClass() {
    if (gSystemEditProc)
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(nullptr, WC_EDITW, &wc) || !wc.lpfnWndProc)
        return false;
    gSystemEditProc = wc.lpfnWndProc;
    wc.cbSize = sizeof wc;
    // Without CS_GLOBALCLASS the class belongs to this module alone. The other copied attributes
    // stay, including the extra window bytes that Edit's procedure relies on.
    wc.style &= ~UINT(CS_GLOBALCLASS);
    wc.lpfnWndProc = &WinEditBoxImpl::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = editClassName();
    if (!RegisterClassExW(&wc)) {
        // The pointer doubles as the registered flag, so a failure has to clear it for the next
        // call to try again.
        gSystemEditProc = nullptr;
        return false;
    }
    return true;
}

WinEditBoxImpl* WinEditBoxImpl::fromHandle(HWND window) {
    if (!window)
        return nullptr;
    return reinterpret_cast<WinEditBoxImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND WinEditBoxImpl::createEdit(HWND parent, const RECT& rect) {
    if (!registerEditClass())
        return nullptr;
    // windowProc stores the handle at WM_NCCREATE, so edit_ is already valid for the messages that
    // arrive while the window is still being created.
    CreateWindowExW(0, editClassName(), nullptr,
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                    GetModuleHandleW(nullptr), this);
    return edit_;
}

void WinEditBoxImpl::releaseFont() {
    if (font_)
        DeleteObject(font_);
    font_ = nullptr;
}

void WinEditBoxImpl::releaseBackground() {
    if (backgroundBrush_)
        DeleteObject(backgroundBrush_);
    if (backgroundBitmap_)
        DeleteObject(backgroundBitmap_);
    backgroundBrush_ = nullptr;
    backgroundBitmap_ = nullptr;
}

void WinEditBoxImpl::onFinalMessage() {
    if (deleteOnFinalMessage_)
        delete this;
}

LRESULT WinEditBoxImpl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the object as the creation parameter. Messages that come before it find
    // no object and go to the system procedure.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<WinEditBoxImpl*>(create->lpCreateParams);
        if (self) {
            self->edit_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    WinEditBoxImpl* self = fromHandle(window);
    if (!self)
        return gSystemEditProc ? gSystemEditProc(window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
    // The flag is a local because the object may be gone when processMessage returns; after that,
    // self is used for WM_NCDESTROY only.
    bool handled = false;
    LRESULT result = self->processMessage(message, wParam, lParam, handled);
    if (!handled)
        result = gSystemEditProc(window, message, wParam, lParam);
    // This is a window's last message. Both links are cut before onFinalMessage(), which may
    // delete the object; the null edit_ then keeps the destructor from destroying the window a
    // second time.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->edit_ = nullptr;
        self->onFinalMessage();
    }
    return result;
}

LRESULT WinEditBoxImpl::callEdit(UINT message, WPARAM wParam, LPARAM lParam) {
    return gSystemEditProc(edit_, message, wParam, lParam);
}

LRESULT WinEditBoxImpl::processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Edit acts first, so the box's listeners find the field in its new focus state.
        const LRESULT r = callEdit(message, wParam, lParam);
        if (box_)
            box_->nativeFocusChanged(message == WM_SETFOCUS);
        refreshLook();
        return r;
    }
    case WM_KEYUP: {
        const LRESULT r = callEdit(message, wParam, lParam);
        // The box's listeners may end the edit and this object with it:
        // nothing of it is touched after the report.
        if (box_ && LOWORD(wParam) == VK_RETURN)
            box_->nativeEditEnded(true);
        else if (box_ && LOWORD(wParam) == VK_ESCAPE)
            box_->nativeEditEnded(false);
        return r;
    }
    // Alt combinations and F10 end here: neither Edit nor the default procedure sees the press.
    case WM_SYSKEYDOWN:
        return 0;
    case WM_COMMAND + kEditReflectedOffset:
        if (HIWORD(wParam) == EN_CHANGE)
            onChange();
        return 0;
    case WM_CTLCOLOREDIT + kEditReflectedOffset:
        return reinterpret_cast<LRESULT>(onCtlColorEdit(reinterpret_cast<HDC>(wParam)));
    default:
        break;
    }
    // Other reflected messages get their own number back and the default treatment: 0x2138 becomes
    // WM_CTLCOLORSTATIC (0x0138). The WM_USER bound limits this to system messages, 0x2000 to
    // 0x23FF.
    if (message >= kEditReflectedOffset && message < kEditReflectedOffset + WM_USER)
        return DefWindowProcW(edit_, message - kEditReflectedOffset, wParam, lParam);
    handled = false;
    return 0;
}

void WinEditBoxImpl::refreshLook() {
    // The redraw is only queued; the new snapshot of the panel is taken when the field next asks
    // for its colours.
    releaseBackground();
    if (edit_)
        RedrawWindow(edit_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void WinEditBoxImpl::onChange() {
    // Text is drawn with a transparent background, so the old glyphs go only when the field is
    // erased.
    RedrawWindow(edit_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
    // The whole text, however long: a fixed buffer would cut long names.
    const int length = GetWindowTextLengthW(edit_);
    // One element more for the terminator: 5 characters need 6, and an empty field still gets a
    // valid buffer. GetWindowTextW counts the terminator in the size it takes but not in its
    // result.
    std::vector<char16_t> text(size_t(std::max(length, 0)) + 1, u'\0');
    const int read = GetWindowTextW(edit_, text.data(), int(text.size()));
    if (box_)
        box_->nativeTextChanged(ktString::IString(text.data(), uint32_t(std::max(read, 0))));
}

HBRUSH WinEditBoxImpl::onCtlColorEdit(HDC dc) {
    if (box_)
        SetTextColor(dc, winColorRef(box_->textColor()));
    SetBkMode(dc, TRANSPARENT);
    if (!font_)
        makeFont();
    if (font_)
        SelectObject(dc, font_);
    // When the field has no client area the brush stays null, and the next request tries again.
    if (!backgroundBrush_)
        makeBackground();
    return backgroundBrush_;
}

void WinEditBoxImpl::makeFont() {
    if (!box_)
        return;
    LOGFONTW lf{};
    // The size is in toolkit units; the font is made in the display's
    // pixels.
    lf.lfHeight = LONG(winToPixels(box_->fontSize()) + 0.5);
    const ktString::IString& name = box_->fontName();
    // lfFaceName holds 32 characters; at most 31 are copied, and the zeroed structure supplies the
    // terminator.
    const uint32_t n = std::min<uint32_t>(name.length(), 31);
    for (uint32_t i = 0; i < n; ++i)
        lf.lfFaceName[i] = name.asWChar()[i];
    // font_ is set before WM_SETFONT goes out, because the repaint it asks for may request the
    // colours again, and a null font_ would then start a second makeFont().
    font_ = CreateFontIndirectW(&lf);
    if (font_)
        SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

// Composes the brush's bitmap in layers: black, the panel's pixels where its buffer covers the
// field, the box's background colour, and a border one pixel wide. The result is a snapshot, so
// later changes in the panel show only after releaseBackground().
void WinEditBoxImpl::makeBackground() {
    RECT client{};
    GetClientRect(edit_, &client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // The negative height makes the DIB top-down, so out[y * w + x] is row y counted from the top
    // of the field.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return;
    auto* out = static_cast<uint32_t*>(bits);
    std::fill(out, out + size_t(w) * size_t(h), 0u);
    // The panel's own pixels under the field: its buffer has the window's
    // outer size with the bottom row first.
    HWND panel = panelWindow();
    WinWindow* owner = WinWindow::fromHandle(panel);
    auto* dib = owner ? dynamic_cast<WinDibDrawImpl*>(owner->draw()) : nullptr;
    if (dib && dib->pixels()) {
        RECT field{}, panelRect{};
        GetWindowRect(edit_, &field);
        GetWindowRect(panel, &panelRect);
        // Both rectangles are in screen pixels, so the difference is the field's place within the
        // panel's outer rectangle, which is what the buffer covers.
        const int left = field.left - panelRect.left, top = field.top - panelRect.top;
        const int pw = dib->width(), ph = dib->height();
        for (int y = 0; y < h; ++y) {
            const int py = top + y;
            if (py < 0 || py >= ph)
                continue;
            // The panel's buffer has its bottom row first: with ph = 100, py = 0 reads row 99 and
            // py = 30 reads row 69.
            const uint32_t* row = dib->pixels() + size_t(ph - 1 - py) * size_t(pw);
            for (int x = 0; x < w; ++x) {
                const int px = left + x;
                // The mask drops the panel's alpha byte and leaves the 0x00RRGGBB form that
                // blendOver() works on.
                if (px >= 0 && px < pw)
                    out[size_t(y) * size_t(w) + size_t(x)] = row[px] & 0xFFFFFF;
            }
        }
    }
    if (box_ && alphaOf(box_->backgroundColor()) > 0)
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            out[i] = blendOver(out[i], box_->backgroundColor());
    if (box_ && alphaOf(box_->borderColor()) > 0) {
        const Color* border = box_->borderColor();
        for (int x = 0; x < w; ++x) {
            out[size_t(x)] = blendOver(out[size_t(x)], border);
            out[size_t(h - 1) * size_t(w) + size_t(x)] =
                blendOver(out[size_t(h - 1) * size_t(w) + size_t(x)], border);
        }
        // The corners were done with the horizontal lines; running from 1 to h - 2 keeps a
        // translucent border from being blended twice there.
        for (int y = 1; y + 1 < h; ++y) {
            out[size_t(y) * size_t(w)] = blendOver(out[size_t(y) * size_t(w)], border);
            out[size_t(y) * size_t(w) + size_t(w - 1)] =
                blendOver(out[size_t(y) * size_t(w) + size_t(w - 1)], border);
        }
    }
    backgroundBitmap_ = bitmap;
    backgroundBrush_ = CreatePatternBrush(bitmap);
}

} // namespace ktUI
