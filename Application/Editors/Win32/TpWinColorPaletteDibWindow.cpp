/*
 * Shows the colour palette through a DIB and carries a colour drag over it. The DIB's pixels are
 * the palette's render target; each change goes to the palette object first, and `refresh` then
 * renders and paints it. One pending colour inside the palette serves both directions: a press
 * stores the swatch's colour there for `pickColor`, and `beginDrop` stores the editor's colour
 * there for the next drop. A drag needs `beginDrop` before `startDrag`, because the cursors are
 * built from the pending colour. From then on `onPenDrag` marks the target and `onPenUp` stores or
 * inserts.
 */
#include "Application/Editors/Win32/TpWinColorPaletteDibWindow.h"

#include "Application/Editors/ktColorPalette.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"

#include <new>

namespace {

constexpr char16_t kPaletteClass[] = u"TpPaletteDibWindow";

// A picture of the program's pack as premultiplied words, rows from the
// bottom; empty when it is missing.
ktColorPalettePicture loadPalettePicture(const char16_t* name) {
    ktColorPalettePicture picture;
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    // A missing resource manager counts as a missing picture, so both give the empty result.
    HBITMAP bitmap = resources ? resources->loadDataHBITMAP(ktString::IString(name)) : nullptr;
    if (!bitmap)
        return picture;
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; another bitmap yields a smaller
    // size and is refused, as its pixels could not be read through `bmBits`. Rows of 32-bit pixels
    // have no padding, which lets the copy below take width times height words in one run.
    if (GetObjectW(bitmap, sizeof section, &section) == sizeof section &&
        section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits) {
        picture.width = section.dsBm.bmWidth;
        picture.height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
        const auto* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
        picture.pixels.assign(bits, bits + static_cast<size_t>(picture.width) * picture.height);
    }
    // The pixels were copied into the vector, so the bitmap can go before the picture is returned.
    DeleteObject(bitmap);
    return picture;
}

// Loaded at the first call and shared by every palette window of the process; the reference stays
// valid because the pictures are a function-local static. A picture that failed to load stays
// empty and is not tried again.
const ktColorPalette::Pictures& palettePictures() {
    static const ktColorPalette::Pictures pictures = [] {
        ktColorPalette::Pictures p;
        p.columns[0] = loadPalettePicture(u"BkgdleftColour.png");
        p.columns[1] = loadPalettePicture(u"BkgdCntLeftColour.png");
        p.columns[2] = loadPalettePicture(u"BkgdCntRightColour.png");
        p.columns[3] = loadPalettePicture(u"BkgdRightColour.png");
        p.hover = loadPalettePicture(u"BkgdColour_over.png");
        p.mask = loadPalettePicture(u"BkgdColour_Mask.png");
        return p;
    }();
    return pictures;
}

// 36 pixels for each row: three rows give 108. The palette, the window and the starting visible
// height all take this number, so `paletteY` begins with no shift.
int paletteHeight() {
    return 36 * ktColorPalette::processRows();
}

} // namespace

TpWinColorPaletteDibWindow::TpWinColorPaletteDibWindow()
    : palette_(std::make_unique<ktColorPalette>(4 * ktColorPalette::processRows(), paletteHeight(),
                                                palettePictures())),
      visibleHeight_(paletteHeight()) {}

// Defined here, where ktColorPalette is a complete type, because the unique_ptr member has to
// delete it. The cursors are owned by this object and freed by hand.
TpWinColorPaletteDibWindow::~TpWinColorPaletteDibWindow() {
    if (dragCursor_)
        DestroyCursor(dragCursor_);
    if (insertCursor_)
        DestroyCursor(insertCursor_);
}

TpWinColorPaletteDibWindow* TpWinColorPaletteDibWindow::createPaletteWindow(int x, int y,
                                                                            HWND ownerDialog) {
    TpWin32Window::registerWindowClass(kPaletteClass, nullptr, nullptr, nullptr,
                                       CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    // Without memory the caller gets null, unlike a failed window creation, which still returns
    // the object.
    auto* window = new (std::nothrow) TpWinColorPaletteDibWindow();
    if (!window)
        return nullptr;
    // Set before the window exists, so that handlers running during its creation already know the
    // owner.
    window->ownerDialog_ = ownerDialog;
    window->create(kPaletteClass, ownerDialog, nullptr,
                   RECT{x, y, x + ktColorPalette::kWidth, y + paletteHeight()},
                   WS_CHILD | WS_VISIBLE, 0, u"");
    return window;
}

void TpWinColorPaletteDibWindow::onCreated() {
    // The base class comes first, since `rebuildImage` takes its pixels from the base's `dib_`.
    TpWin32DibWindow::onCreated();
    rebuildImage();
}

void TpWinColorPaletteDibWindow::rebuildImage() {
    // The palette holds on to a raw target, so this has to run again whenever the DIB's pixels
    // move. Without a DIB the target is left as it was.
    if (dib_ && dib_->bits())
        palette_->setTarget(static_cast<uint32_t*>(dib_->bits()), dib_->width(), dib_->height());
    refresh();
}

void TpWinColorPaletteDibWindow::refresh() {
    palette_->render();
    if (hwnd_) {
        InvalidateRect(hwnd_, nullptr, FALSE);
        // Paints now instead of waiting for the message queue, so the highlight keeps up with the
        // pointer during a drag.
        UpdateWindow(hwnd_);
    }
}

// The pending word holds alpha, red, green and blue from the top byte down: 0xFF102030 gives red
// 16, green 32, blue 48 and alpha 255.
ktColor TpWinColorPaletteDibWindow::pickColor() const {
    const uint32_t c = palette_->pendingColor();
    ktColor color;
    color.setBytes(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                   static_cast<int>(c & 0xFF), static_cast<int>(c >> 24));
    return color;
}

void TpWinColorPaletteDibWindow::beginDrop(const ktColor& color) {
    // `toRGBA32` puts red in the lowest byte while the palette's words have blue there, so red and
    // blue trade places first. Opaque pure red thus becomes 0xFFFF0000, the order that `pickColor`
    // reads.
    const ktColor exchanged(color.blue, color.green, color.red, color.alpha);
    palette_->setPendingColor(exchanged.toRGBA32());
    refresh();
}

// Each of the two cursors has its own slot, and the slot's former cursor is destroyed before a new
// one is made. The returned handle stays owned by this window, so callers must not destroy it.
// Null means that a GDI object could not be made.
HCURSOR TpWinColorPaletteDibWindow::makeDragCursor(int kind) {
    HCURSOR& slot = kind == 2 ? insertCursor_ : dragCursor_;
    if (slot) {
        DestroyCursor(slot);
        slot = nullptr;
    }
    const uint32_t c = palette_->pendingColor();
    const COLORREF fill =
        RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 32, 32);
    HBITMAP mask = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    if (!dc || !picture || !mask) {
        if (dc)
            DeleteDC(dc);
        if (picture)
            DeleteObject(picture);
        if (mask)
            DeleteObject(mask);
        return nullptr;
    }
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ old = SelectObject(dc, picture);
    // One pixel larger than the 32 x 32 picture on every side, so the fill covers it all.
    RECT all{-1, -1, 33, 33};
    FillRect(dc, &all, brush);
    if (kind == 2) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(243, 181, 84));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        const POINT arrow[3] = {{12, 11}, {20, 16}, {12, 21}};
        Polygon(dc, arrow, 3);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    // The mask: every pixel of the picture shows.
    SelectObject(dc, mask);
    RECT whole{0, 0, 32, 32};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Takes the mask out of the device context; a bitmap still selected there can be neither
    // deleted nor relied on by CreateIconIndirect.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteDC(dc);
    ICONINFO info;
    info.fIcon = FALSE;
    info.xHotspot = 14;
    info.yHotspot = 14;
    info.hbmMask = mask;
    info.hbmColor = picture;
    slot = reinterpret_cast<HCURSOR>(CreateIconIndirect(&info));
    // CreateIconIndirect made its own copies of both bitmaps, so these stay ours to delete.
    DeleteObject(mask);
    DeleteObject(picture);
    return slot;
}

void TpWinColorPaletteDibWindow::startDrag() {
    // Both cursors are made up front, as `onPenDrag` switches between them at each move. The
    // capture brings moves and the pen up here even when they happen outside the window.
    dragging_ = true;
    (void)makeDragCursor(0);
    (void)makeDragCursor(2);
    if (hwnd_)
        SetCapture(hwnd_);
}

// Turns a window position into a palette row by adding the hidden part of the height. With a
// palette 144 high and 72 visible, a pen at 10.2 rounds to 10 and gives 82.
int TpWinColorPaletteDibWindow::paletteY(const TpPenEvent& event) const {
    return static_cast<int>(event.y + 0.5f) + palette_->height() - visibleHeight_;
}

void TpWinColorPaletteDibWindow::onPenDown(const TpPenEvent& event) {
    const int k = palette_->cellAt(static_cast<int>(event.x + 0.5f), paletteY(event));
    if (k < 0)
        return;
    // Stored before the message goes out: SendMessageW returns only after the owner has handled
    // it, and the owner reads `pickColor` meanwhile.
    palette_->setPendingColor(palette_->cell(k).color);
    if (ownerDialog_)
        SendMessageW(ownerDialog_, WM_APP + 10, 0, kPicked);
}

void TpWinColorPaletteDibWindow::onPenDrag(const TpPenEvent& event) {
    if (!dragging_)
        return;
    const int x = static_cast<int>(event.x + 0.5f);
    const int y = paletteY(event);
    // Kind 0 drops onto a cell and highlights it, kind 2 inserts between cells and shows the arrow
    // cursor; for other kinds the highlight goes and the cursor stays as it was.
    const int kind = palette_->dropKind(x, y);
    if (kind == 0) {
        (void)palette_->highlight(palette_->cellAt(x, y));
        if (dragCursor_)
            SetCursor(dragCursor_);
    } else if (kind == 2) {
        (void)palette_->clearHighlight();
        if (insertCursor_)
            SetCursor(insertCursor_);
    } else {
        (void)palette_->clearHighlight();
    }
    refresh();
}

void TpWinColorPaletteDibWindow::onPenUp(const TpPenEvent& event) {
    if (!dragging_)
        return;
    const int x = static_cast<int>(event.x + 0.5f);
    const int y = paletteY(event);
    // Asked again at the release point, so the drop follows where the pen went up and not the last
    // move. For kinds other than 0 and 2 the drag ends without changing the palette.
    const int kind = palette_->dropKind(x, y);
    const int k = palette_->cellAt(x, y);
    (void)palette_->clearHighlight();
    if (kind == 0)
        palette_->storePending(k);
    else if (kind == 2)
        palette_->insertPending(k);
    refresh();
    ReleaseCapture();
    dragging_ = false;
    if (dragCursor_) {
        DestroyCursor(dragCursor_);
        dragCursor_ = nullptr;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void TpWinColorPaletteDibWindow::onMouseLeave() {
    (void)palette_->clearHighlight();
    refresh();
}

bool TpWinColorPaletteDibWindow::onSetCursor() {
    // During a drag the cursor belongs to `onPenDrag`; setting the arrow here would replace the
    // colour cursor.
    if (!dragging_)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return true;
}
