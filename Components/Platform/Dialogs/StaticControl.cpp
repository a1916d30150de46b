// The "Static" class: texts, filled and framed rectangles, etched lines,
// bitmaps and owner-drawn panels.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <string>

namespace PlatDlg {

namespace {

struct Static : ControlState {
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
};

void paint(HWND window, HDC dc, Static* s) {
    RECT client;
    GetClientRect(window, &client);
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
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
    int n = GetWindowTextLengthW(window);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    UINT format = DT_LEFT;
    if (type == SS_CENTER)
        format = DT_CENTER;
    else if (type == SS_RIGHT)
        format = DT_RIGHT;
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        format = DT_LEFT | DT_SINGLELINE;
    else
        format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE)
        format |= DT_VCENTER | DT_SINGLELINE;
    if (!IsWindowEnabled(window))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = selectControlFont(window, dc);
    RECT r = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, oldFont);
}

} // namespace

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* s = controlHead<Static>(window, message, wParam, lParam, &result);
    if (!s)
        return result;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE: {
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
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, s); });
    case WM_NCHITTEST:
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
