// The "Button" class: push buttons, check boxes, three-state boxes, radio
// buttons, group boxes and owner-drawn buttons.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace PlatDlg {

namespace {

// State of one button window. The kind is not stored: it is read from the window style at each
// use, so a style changed by BM_SETSTYLE takes effect at the next message.
struct Button : ControlState {
    HFONT font = nullptr;
    // Changed only by BM_SETCHECK, which keeps it at unchecked, checked or indeterminate.
    UINT check = BST_UNCHECKED;
    bool pushed = false;   ///< drawn pressed (mouse held inside, or Space down)
    bool tracking = false; ///< the mouse was pressed on the button
    bool focused = false;
    HBITMAP image = nullptr; ///< shown instead of the text (BM_SETIMAGE)
};

// The kinds are numbers within the masked bits, not flags, so they have to be compared with ==.
DWORD typeOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & BS_TYPEMASK;
}

bool isPush(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}
bool isCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}
// A disc of the colour centred in the box, row by row: a pixel is inside
// when its centre lies within the radius (in pixels).
void fillDisc(HDC dc, const RECT& box, float radius, int sysColor) {
    const float cx = float(box.left + box.right) / 2.0f;
    const float cy = float(box.top + box.bottom) / 2.0f;
    for (LONG y = box.top; y < box.bottom; ++y) {
        const float dy = float(y) + 0.5f - cy;
        const float squared = radius * radius - dy * dy;
        // A row whose centre is outside the radius has no pixels, and its square root would not be
        // a number.
        if (squared <= 0.0f)
            continue;
        const float half = std::sqrt(squared);
        // Pixel x has its centre at x + 0.5, and `to` is exclusive. For a box from 0 to 13 and
        // radius 2.5, row 6 has half = 2.5 and fills pixels 4 to 8, while row 4 has half = 1.5 and
        // fills 5 to 7.
        const LONG from = LONG(std::ceil(cx - half - 0.5f));
        const LONG to = LONG(std::floor(cx + half - 0.5f)) + 1;
        if (to > from) {
            RECT row{from, y, to, y + 1};
            fillColor(dc, row, sysColor);
        }
    }
}

bool isRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

std::u16string textOf(HWND window) {
    int n = GetWindowTextLengthW(window);
    // One unit more than the text, because GetWindowTextW counts the terminator in its buffer
    // size; the resize below drops it again.
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// An automatic radio button unchecks the other automatic radio buttons of
// its group.
void uncheckGroup(HWND button) {
    HWND parent = GetParent(button);
    if (!parent)
        return;
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    size_t at = 0;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == button)
            at = i;
    auto style = [](HWND w) { return static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)); };
    // The group runs from the nearest WS_GROUP sibling at or before the button up to, but not
    // including, the next one. With five siblings and WS_GROUP on 0 and 3, a click on 1 gives
    // begin 0 and end 3, so 0 and 2 are candidates for unchecking. Without any WS_GROUP the group
    // is all the siblings.
    size_t begin = at;
    while (begin > 0 && !(style(siblings[begin]) & WS_GROUP))
        --begin;
    size_t end = at + 1;
    while (end < siblings.size() && !(style(siblings[end]) & WS_GROUP))
        ++end;
    for (size_t i = begin; i < end; ++i) {
        HWND c = siblings[i];
        if (c == button)
            continue;
        WCHAR cls[16] = {};
        GetClassNameW(c, cls, 16);
        // The class is tested first because the same low style bits mean other things in other
        // window classes. A name too long for the buffer is cut off and still cannot equal
        // "button".
        if (platAsciiLower(cls) == u"button" && typeOf(c) == BS_AUTORADIOBUTTON)
            SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The click: automatic kinds change their state first, then the parent
// hears BN_CLICKED. The button may be gone when the parent returns.
void click(HWND window) {
    // Shared end of the mouse, Space and BM_CLICK paths. A disabled button neither changes state
    // nor notifies.
    auto* b = controlState<Button>(window);
    if (!b || !IsWindowEnabled(window))
        return;
    switch (typeOf(window)) {
    case BS_AUTOCHECKBOX:
        // The new state goes through BM_SETCHECK, not straight into the field, so that the range
        // check and the repaint there apply.
        SendMessageW(window, BM_SETCHECK, b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
        SendMessageW(window, BM_SETCHECK, (b->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        // A radio button that is already checked stays checked, and the parent is still notified.
        SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
        uncheckGroup(window);
        break;
    default:
        break;
    }
    notifyParent(window, BN_CLICKED);
}

void setPushed(HWND window, Button* b, bool pushed) {
    // Repaints only on a real change, so mouse moves that stay on one side of the edge cost no
    // drawing.
    if (b->pushed != pushed) {
        b->pushed = pushed;
        InvalidateRect(window, nullptr, FALSE);
    }
}

void drawText(HDC dc, const std::u16string& text, RECT r, UINT format, bool enabled) {
    SetBkMode(dc, TRANSPARENT);
    // When enabled, the text keeps the colour the caller put into the DC; grey replaces it only
    // for a disabled button.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void paint(HWND window, HDC dc, Button* b) {
    RECT client;
    GetClientRect(window, &client);
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    DWORD type = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(window);
    std::u16string text = textOf(window);

    // The parent draws the whole button, so this returns before any font or colour is selected. A
    // button without a parent draws nothing.
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0) |
                        (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = window;
        dis.hDC = dc;
        dis.rcItem = client;
        if (HWND parent = GetParent(window))
            SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }

    HGDIOBJ oldFont = selectControlFont(window, dc);
    if (isPush(type) || (style & BS_PUSHLIKE)) {
        HBRUSH brush = controlColors(window, dc, WM_CTLCOLORBTN);
        FillRect(dc, &client, brush);
        RECT r = client;
        // The default frame takes one pixel off each side, and the edge, text and focus frame
        // below all follow the smaller r. A 75 by 23 client gives r = 1,1,74,22 and a text
        // rectangle of 3,3,72,20, or 4,4,73,21 when down.
        if (type == BS_DEFPUSHBUTTON) {
            frameColor(dc, r, COLOR_WINDOWFRAME);
            r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        // A push-like check box or radio button shows its checked state by staying down.
        bool down = b->pushed || ((style & BS_PUSHLIKE) && b->check == BST_CHECKED);
        if (down)
            frameColor(dc, r, COLOR_3DSHADOW);
        else
            drawEdge(dc, r, true, true);
        RECT textRect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        if (down)
            textRect =
                RECT{textRect.left + 1, textRect.top + 1, textRect.right + 1, textRect.bottom + 1};
        if (b->image) {
            // The picture centred, drawn with its own alpha over the face.
            BITMAP bm{};
            GetObjectW(b->image, sizeof(bm), &bm);
            // The height can be negative for a top-down bitmap, while centring and blending need
            // its size.
            const int bh = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, b->image);
            BLENDFUNCTION blend;
            // Only a 32-bit bitmap has room for an alpha channel; others are drawn without
            // per-pixel alpha.
            blend.AlphaFormat = bm.bmBitsPixel == 32 ? AC_SRC_ALPHA : 0;
            AlphaBlend(dc, (textRect.left + textRect.right - bm.bmWidth) / 2,
                       (textRect.top + textRect.bottom - bh) / 2, bm.bmWidth, bh, memory, 0, 0,
                       bm.bmWidth, bh, blend);
            // The bitmap has to leave the memory DC before that DC is deleted; it belongs to
            // whoever set it and is not deleted here.
            SelectObject(memory, old);
            DeleteDC(memory);
        } else {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            drawText(dc, text, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
        }
        if (b->focused) {
            RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            frameColor(dc, f, COLOR_3DSHADOW);
        }
    } else if (type == BS_GROUPBOX) {
        HBRUSH brush = controlColors(window, dc, WM_CTLCOLORSTATIC);
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        // The top line runs through the middle of the caption's height: with a 16-pixel font it
        // lies 8 pixels down.
        RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
        frameColor(dc, frame, COLOR_3DSHADOW);
        // A light frame one pixel inside the dark one gives the etched look.
        RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        frameColor(dc, inner, COLOR_3DHILIGHT);
        if (!text.empty()) {
            SIZE size;
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            RECT label{client.left + 8, client.top, client.left + 8 + size.cx + 4,
                       client.top + tm.tmHeight};
            // Clears the frame line behind the caption with two pixels to spare on each side: a
            // 40-pixel text fills 8 to 52 and starts at 10. The rest of the interior is not
            // filled.
            FillRect(dc, &label, brush);
            label.left += 2;
            drawText(dc, text, label, DT_LEFT | DT_SINGLELINE, enabled);
        }
    } else {
        // Check boxes and radio buttons: a 13-pixel mark, then the text.
        HBRUSH brush = controlColors(window, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &client, brush);
        // Read after controlColors, so that a text colour set during that call is the one the
        // label gets.
        COLORREF textColor = GetTextColor(dc);
        const LONG box = 13;
        bool leftText = (style & BS_LEFTTEXT) != 0;
        // A multi-line label breaks at its line ends and wraps at the
        // button's width; one held at the top has its mark beside its
        // first line.
        const bool multiline = (style & BS_MULTILINE) != 0;
        // BS_VCENTER is BS_TOP and BS_BOTTOM together, so it serves as the mask for the vertical
        // alignment.
        const bool atTop = (style & BS_VCENTER) == BS_TOP;
        TEXTMETRICW lineMetrics;
        GetTextMetricsW(dc, &lineMetrics);
        // With a 16-pixel line the mark sits 1 pixel below the top; centred in a 23-pixel button
        // it sits 5 pixels down.
        LONG top = multiline && atTop ? client.top + (lineMetrics.tmHeight - box) / 2
                                      : client.top + (client.bottom - client.top - box) / 2;
        // A button lower than the mark would push it above the client area: a height of 9 gives
        // -2, which becomes 0.
        top = std::max(top, client.top);
        LONG left = leftText ? client.right - box : client.left;
        RECT mark{left, top, left + box, top + box};
        RECT inside{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3};
        int markColor = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
        if (isRadio(type)) {
            // A round mark, so that a choice of one reads apart from the
            // square boxes of choices that add up: a shadow ring around the
            // field's disc, and a dot when chosen.
            const int field = b->pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW;
            // Largest disc first, each covering the middle of the one before: what stays visible
            // is a ring one pixel wide, and the dot is five pixels across.
            fillDisc(dc, mark, 6.5f, COLOR_3DSHADOW);
            fillDisc(dc, mark, 5.5f, field);
            if (b->check == BST_CHECKED)
                fillDisc(dc, mark, 2.5f, markColor);
        } else {
            fillColor(dc, mark, b->pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
            drawEdge(dc, mark, false, true);
        }
        if (isCheck(type) && b->check == BST_CHECKED) {
            // A tick of three short strokes.
            for (int i = 0; i < 3; ++i) {
                // The short arm falls to the right: column 0 covers rows 3 to 5 and column 2 rows
                // 5 to 7, counted from the corner of `inside`.
                RECT s1{inside.left + i, inside.top + 3 + i, inside.left + i + 1,
                        inside.top + 6 + i};
                fillColor(dc, s1, markColor);
            }
            for (int i = 0; i < 5; ++i) {
                // The long arm rises from where the short one ends: column 3 covers rows 4 to 6,
                // column 7 rows 0 to 2.
                RECT s2{inside.left + 3 + i, inside.top + 4 - i, inside.left + 4 + i,
                        inside.top + 7 - i};
                fillColor(dc, s2, markColor);
            }
        } else if (isCheck(type) && b->check == BST_INDETERMINATE) {
            fillColor(dc, inside, COLOR_3DSHADOW);
        }
        RECT textRect = leftText ? RECT{client.left, client.top, mark.left - 4, client.bottom}
                                 : RECT{mark.right + 4, client.top, client.right, client.bottom};
        SetTextColor(dc, textColor);
        if (multiline) {
            if (!atTop) {
                // DT_CALCRECT rewrites the rectangle it is given, so the measuring works on a
                // copy. Text taller than the button starts at its top instead of above it.
                RECT measured = textRect;
                const int height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()),
                                             &measured, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
                textRect.top = std::max(
                    textRect.top, textRect.top + (textRect.bottom - textRect.top - height) / 2);
            }
            drawText(dc, text, textRect, DT_LEFT | DT_WORDBREAK, enabled);
        } else {
            drawText(dc, text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
        }
        if (b->focused && !text.empty()) {
            SIZE size;
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            TEXTMETRICW tm;
            GetTextMetricsW(dc, &tm);
            LONG ty = client.top + (client.bottom - client.top - tm.tmHeight) / 2;
            RECT f{textRect.left - 1, ty - 1, textRect.left + size.cx + 1, ty + tm.tmHeight + 1};
            frameColor(dc, f, COLOR_3DSHADOW);
        }
    }
    // The DC belongs to the caller, so its own font is put back.
    SelectObject(dc, oldFont);
}

} // namespace

// Window procedure of the class. controlHead comes first and yields the state; when it yields
// none, `result` is already the answer. Input messages only change the state and invalidate, and
// paint draws from that state later.
LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* b = controlHead<Button>(window, message, wParam, lParam, &result);
    if (!b)
        return result;
    DWORD type = typeOf(window);
    switch (message) {
    case WM_GETDLGCODE:
        // The dialog manager relies on these codes to move the default button along with the focus
        // and to handle arrow keys among radio buttons; a group box reports itself as static.
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (isRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_SETFONT:
        b->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(b->font);
    case WM_SETTEXT: {
        // The default procedure has to store the text before the repaint can show it.
        LRESULT r = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done, which avoids a flash of background before paint draws over it.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, b); });
    case WM_NCHITTEST:
        // Lets the mouse through to the windows beneath, since a group box usually surrounds other
        // controls.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case BM_GETCHECK:
        // BM_SETCHECK stores a state for a plain push button too, but it is reported only for
        // kinds that can show one.
        return (isCheck(type) || isRadio(type) ||
                (GetWindowLongPtrW(window, GWL_STYLE) & BS_PUSHLIKE))
                   ? b->check
                   : BST_UNCHECKED;
    case BM_SETCHECK: {
        UINT check = static_cast<UINT>(wParam);
        // Anything out of range counts as checked, and so does indeterminate on a button with only
        // two states: 5 becomes 1 everywhere, 2 becomes 1 on a plain check box.
        if (check > BST_INDETERMINATE)
            check = BST_CHECKED;
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        if (b->check != check) {
            b->check = check;
            InvalidateRect(window, nullptr, FALSE);
        }
        // A checked radio button becomes the group's tab stop.
        if (isRadio(type)) {
            LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
            LONG_PTR wanted = check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
            // Unchecking takes WS_TABSTOP away again, so after uncheckGroup the automatic radio
            // buttons of the group have one tab stop between them, on the chosen one.
            if (wanted != style)
                SetWindowLongPtrW(window, GWL_STYLE, wanted);
        }
        return 0;
    }
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP)
            return 0;
        // The old handle goes back to the sender, who has to delete it if it is no longer needed.
        HBITMAP previous = b->image;
        b->image = reinterpret_cast<HBITMAP>(lParam);
        InvalidateRect(window, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE:
        return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(b->image) : 0;
    case BM_GETSTATE:
        // The check state fits in the two lowest bits, below the flags: checked with focus is 1 |
        // 8 = 9.
        return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        setPushed(window, b, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        // The low 16 bits hold the button's own styles and are replaced; the window styles above
        // them, such as WS_VISIBLE, stay.
        style = (style & ~LONG_PTR(0xFFFF)) | (static_cast<LONG_PTR>(wParam) & 0xFFFF);
        SetWindowLongPtrW(window, GWL_STYLE, style);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(window))
            return 0;
        // Leaves the button released even when Space was holding it down, so the later key-up does
        // not click a second time.
        setPushed(window, b, true);
        setPushed(window, b, false);
        click(window);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click and has to count as a press, or
    // every other click would be lost.
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(window);
        // With the capture, moves and the release still arrive when the pointer has left the
        // button.
        SetCapture(window);
        b->tracking = true;
        setPushed(window, b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking) {
            RECT r;
            GetClientRect(window, &r);
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Dragging off the button raises it and dragging back presses it again, while tracking
            // stays on. The right and bottom edges are outside.
            setPushed(window, b, p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking)
            return 0;
        // Read before setPushed clears it: this is what decides between a click and a press
        // abandoned outside.
        bool inside = b->pushed;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
        // finds nothing to cancel.
        b->tracking = false;
        setPushed(window, b, false);
        ReleaseCapture();
        if (inside)
            click(window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture in the middle of a press: the press is dropped without a
        // click.
        if (b->tracking) {
            b->tracking = false;
            setPushed(window, b, false);
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down, so auto-repeat does not press again.
        if (wParam == VK_SPACE && !(lParam & (LPARAM(1) << 30)))
            setPushed(window, b, true);
        return 0;
    case WM_KEYUP:
        // Clicks only when the press was made here: a Space pressed in another control and
        // released in this one does nothing.
        if (wParam == VK_SPACE && b->pushed) {
            setPushed(window, b, false);
            click(window);
        }
        return 0;
    case WM_SETFOCUS:
        b->focused = true;
        InvalidateRect(window, nullptr, FALSE);
        if (GetWindowLongPtrW(window, GWL_STYLE) & BS_NOTIFY)
            notifyParent(window, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focused = false;
        // A press by Space is dropped with the focus, so its key-up will not click; a mouse press
        // still being tracked stays as it is.
        setPushed(window, b, b->tracking && b->pushed);
        InvalidateRect(window, nullptr, FALSE);
        if (GetWindowLongPtrW(window, GWL_STYLE) & BS_NOTIFY)
            notifyParent(window, BN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
