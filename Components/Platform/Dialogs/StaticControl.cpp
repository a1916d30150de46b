// The "Static" class: texts, filled and framed rectangles, etched lines,
// bitmaps, icons and owner-drawn panels.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Imaging/GdiplusPrivate.h"
#include "Components/Platform/Imaging/ImagingPrivate.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <cstring>
#include <string>
#include <vector>

namespace PlatDlg {

namespace {

// Draws a static control as one of several kinds picked by the type bits of its window style, and
// answers the messages that set or query its content. staticProc obtains the window's state from
// controlHead, changes it on font, text and image messages, and hands painting to paint. An icon
// is resolved from the window text when the window is created and again when the text changes, so
// the text must be stored before loadStaticIcon reads it. The icon bitmap belongs to this state
// and is freed with it, while the font and the STM_SETIMAGE bitmap stay with whoever supplied
// them.
struct Static : ControlState {
    HFONT font = nullptr;
    // Borrowed from the sender of STM_SETIMAGE. The destructor leaves it alone, so the sender must
    // keep it alive while it is set and delete it afterwards.
    HBITMAP bitmap = nullptr;
    /// The picture of an SS_ICON static, premultiplied for AlphaBlend; null
    /// when its name finds none.
    HBITMAP icon = nullptr;
    SIZE iconSize{0, 0};
    ~Static() override {
        if (icon)
            DeleteObject(icon);
    }
};

// The pictures of the system's icons in the program's pack, drawn there by
// the program's art generator.
const char16_t* systemIconPicture(WORD id) {
    switch (id) {
    case kIdiError:
        return u"system_icon_error.png";
    case kIdiQuestion:
        return u"system_icon_question.png";
    case kIdiWarning:
        return u"system_icon_warning.png";
    case kIdiInformation:
        return u"system_icon_information.png";
    default:
        return nullptr;
    }
}

// The bytes of a resource, or false.
bool staticResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, const uint8_t** bytes,
                         DWORD* size) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return false;
    *bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    *size = SizeofResource(module, found);
    // An empty resource counts as not found, so callers may rely on at least one byte when this
    // returns true.
    return *bytes && *size > 0;
}

// Loads the picture an icon static's text names into a premultiplied
// 32-bit DIB section (any earlier one is freed).
void loadStaticIcon(HWND window, Static* s) {
    // The old picture and its size are cleared before anything can fail, so each early return
    // below leaves the control with no icon rather than a stale one.
    if (s->icon)
        DeleteObject(s->icon);
    s->icon = nullptr;
    s->iconSize = SIZE{0, 0};
    int n = GetWindowTextLengthW(window);
    // One extra character leaves room for the terminator that GetWindowTextW writes; the resize
    // below cuts it off again.
    std::u16string name(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, name.data(), n + 1);
    name.resize(static_cast<size_t>(n));
    if (name.empty())
        return;
    WORD id = 0;
    // Accepts "#" followed by one to five digits. A character that is no digit sets the value to
    // 0x10000, which ends the loop and leaves id at 0: "#12a" goes 1, 12, 0x10000. "#70000" also
    // ends above 0xFFFF and gives 0.
    if (name.size() > 1 && name.size() <= 6 && name[0] == u'#') {
        unsigned value = 0;
        for (size_t i = 1; i < name.size() && value <= 0xFFFF; ++i)
            value = (name[i] >= u'0' && name[i] <= u'9') ? value * 10 + (name[i] - u'0') : 0x10000;
        id = value <= 0xFFFF ? static_cast<WORD>(value) : 0;
    }
    const uint8_t* bytes = nullptr;
    DWORD size = 0;
    bool found = false;
    // The system icons are looked up first, so a module's own icon group with one of these numbers
    // is not consulted.
    if (const char16_t* picture = systemIconPicture(id)) {
        found = staticResourceBytes(nullptr, picture, u"DATA", &bytes, &size);
    } else {
        auto own = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
        // The system module handle is merely the address of a tag and holds no resources, so it is
        // not searched. For other owners the window's own module comes before the null module,
        // letting its icon win when both have the name.
        if (own && own != reinterpret_cast<HMODULE>(systemModule()))
            found = staticResourceBytes(own, name.c_str(), RT_GROUP_ICON, &bytes, &size);
        if (!found)
            found = staticResourceBytes(nullptr, name.c_str(), RT_GROUP_ICON, &bytes, &size);
    }
    PlatImaging::Decoded picture;
    // A picture wider or taller than 256 pixels is dropped like one that fails to decode.
    if (!found || PlatImaging::decode(bytes, size, picture) != Gdiplus::Ok || picture.width > 256 ||
        picture.height > 256)
        return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = picture.width;
    // A negative height makes the DIB top-down, so its first row in memory is the top one and the
    // decoded rows can be copied in order.
    bi.bmiHeader.biHeight = -picture.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return;
    auto* out = static_cast<uint8_t*>(bits);
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    // Rows of 32-bit pixels need no padding, so one copy covers the picture: 48 by 48 is 2304
    // pixels, or 9216 bytes.
    std::memcpy(out, picture.pixels.get(), count * 4);
    // AlphaBlend with AC_SRC_ALPHA expects colour channels already multiplied by alpha. Pixels the
    // decoder has premultiplied must not go through this again, or their translucent parts would
    // darken.
    if (!picture.premultiplied)
        for (size_t i = 0; i < count; ++i) {
            uint8_t* p = out + i * 4;
            for (int c = 0; c < 3; ++c)
                p[c] = Gdiplus::premul(p[c], p[3]);
        }
    s->icon = dib;
    s->iconSize = SIZE{picture.width, picture.height};
}

void drawStaticIcon(HDC dc, const RECT& client, DWORD style, const Static* s) {
    if (!s->icon)
        return;
    LONG x = client.left, y = client.top;
    // Without SS_CENTERIMAGE the icon sits at the top left in its own size. With it, a 32-pixel
    // icon in a 100-pixel client starts at 34; in a 20-pixel client it starts at -6 and loses an
    // equal strip on both sides.
    if (style & SS_CENTERIMAGE) {
        x += (client.right - client.left - s->iconSize.cx) / 2;
        y += (client.bottom - client.top - s->iconSize.cy) / 2;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s->icon);
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(dc, x, y, s->iconSize.cx, s->iconSize.cy, memory, 0, 0, s->iconSize.cx,
               s->iconSize.cy, blend);
    // The icon must leave the memory DC before that is deleted, since the state keeps the bitmap
    // for later paints and deletes it itself.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void paint(HWND window, HDC dc, Static* s) {
    RECT client;
    GetClientRect(window, &client);
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    // The type is one number and not a set of flags, so it is compared whole; modifiers such as
    // SS_CENTERIMAGE and SS_NOPREFIX are tested on the full style.
    DWORD type = style & SS_TYPEMASK;
    switch (type) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(window) ? 0 : ODS_DISABLED;
        dis.hwndItem = window;
        dis.hDC = dc;
        dis.rcItem = client;
        // The parent does all the drawing, background included. SendMessageW returns after the
        // parent has handled the message, so passing the address of a local structure works.
        // Without a parent nothing is drawn.
        if (HWND parent = GetParent(window))
            SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    case SS_BLACKRECT:
        fillColor(dc, client, COLOR_WINDOWFRAME);
        return;
    case SS_GRAYRECT:
        fillColor(dc, client, COLOR_3DSHADOW);
        return;
    case SS_WHITERECT:
        fillColor(dc, client, COLOR_WINDOW);
        return;
    case SS_BLACKFRAME:
        frameColor(dc, client, COLOR_WINDOWFRAME);
        return;
    case SS_GRAYFRAME:
        frameColor(dc, client, COLOR_3DSHADOW);
        return;
    case SS_WHITEFRAME:
        frameColor(dc, client, COLOR_WINDOW);
        return;
    case SS_ETCHEDHORZ: {
        // The etched line is a shadow row with a highlight row directly beneath it. It takes the
        // first two pixel rows, and the rest of the client area is not filled.
        RECT a{client.left, client.top, client.right, client.top + 1};
        RECT b{client.left, client.top + 1, client.right, client.top + 2};
        fillColor(dc, a, COLOR_3DSHADOW);
        fillColor(dc, b, COLOR_3DHILIGHT);
        return;
    }
    case SS_ETCHEDVERT: {
        RECT a{client.left, client.top, client.left + 1, client.bottom};
        RECT b{client.left + 1, client.top, client.left + 2, client.bottom};
        fillColor(dc, a, COLOR_3DSHADOW);
        fillColor(dc, b, COLOR_3DHILIGHT);
        return;
    }
    case SS_ETCHEDFRAME:
        drawEdge(dc, client, false, false);
        return;
    default:
        break;
    }
    // Only bitmaps, icons and texts get this far. Their background is filled here because
    // WM_ERASEBKGND paints nothing.
    HBRUSH brush = controlColors(window, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, brush);
    if (type == SS_BITMAP) {
        if (s->bitmap) {
            BITMAP bm{};
            GetObjectW(s->bitmap, sizeof(bm), &bm);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, s->bitmap);
            LONG x = client.left, y = client.top;
            if (style & SS_CENTERIMAGE) {
                x += (client.right - client.left - bm.bmWidth) / 2;
                y += (client.bottom - client.top - bm.bmHeight) / 2;
            }
            BitBlt(dc, x, y, bm.bmWidth, std::abs(bm.bmHeight), memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        return;
    }
    if (type == SS_ICON) {
        drawStaticIcon(dc, client, style, s);
        return;
    }
    int n = GetWindowTextLengthW(window);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    UINT format = DT_LEFT;
    if (type == SS_CENTER)
        format = DT_CENTER;
    else if (type == SS_RIGHT)
        format = DT_RIGHT;
    // These two types stay on one line, while the others wrap at word breaks within the client
    // width.
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        format = DT_LEFT | DT_SINGLELINE;
    else
        format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DrawTextW honours DT_VCENTER for single-line text only, so both flags are added together,
    // even for types that would otherwise wrap.
    if (style & SS_CENTERIMAGE)
        format |= DT_VCENTER | DT_SINGLELINE;
    // This has to follow controlColors, so that the grey of a disabled control replaces whatever
    // text colour was chosen there.
    if (!IsWindowEnabled(window))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = selectControlFont(window, dc);
    RECT r = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, oldFont);
}

} // namespace

// Handles the messages of a static window. When controlHead yields no state, the message is
// answered with the result it filled in and the switch is not reached.
LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* s = controlHead<Static>(window, message, wParam, lParam, &result);
    if (!s)
        return result;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    switch (message) {
    case WM_CREATE:
        if ((style & SS_TYPEMASK) == SS_ICON)
            loadStaticIcon(window, s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the sender's redraw flag; without it the new font shows at the
        // next repaint.
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        // DefWindowProcW stores the new text first, because loadStaticIcon reads the name back
        // from the window.
        LRESULT r = DefWindowProcW(window, message, wParam, lParam);
        if ((style & SS_TYPEMASK) == SS_ICON)
            loadStaticIcon(window, s);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE: {
        // Other image kinds are refused with 0 and leave the current bitmap as it is. On success
        // the previous handle goes back to the sender, who may then delete it.
        if (wParam != IMAGE_BITMAP)
            return 0;
        HBITMAP old = s->bitmap;
        s->bitmap = reinterpret_cast<HBITMAP>(lParam);
        InvalidateRect(window, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
        return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s->bitmap) : 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since paint fills what it needs itself; erasing first
        // would flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, s); });
    case WM_NCHITTEST:
        // Without SS_NOTIFY the control lets the mouse through to the window beneath it, such as
        // the dialog, so labels do not swallow clicks.
        if (!(style & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            notifyParent(window, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            notifyParent(window, STN_DBLCLK);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
