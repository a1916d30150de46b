/*
 * Shows the brush palette as a picture composed into a DIB and turns pointer events into hit tests
 * on that picture and calls on the controller. A press, its drag and its release are one gesture
 * that shares pressed_, dragging_, copying_ and the press point: onPenDown starts it, onPenDrag
 * may raise it to a drag, and onPenUp folds a set or drops the brush. When the picture's contents
 * change, it must be rebuilt and refreshed, then given new pixels by layout(), and only then
 * composed by redraw().
 */
#include "Application/Editors/Win32/TpWin32BrushesDibWindow.h"

#include "Application/Editors/TpBrushPaletteImage.h"
#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Cursors.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr char16_t kBrushesWindowClass[] = u"TpBrushesDibWindow";

/// Pointer points are rounded to whole points.
int32_t palettePoint(float value) {
    // Adds a half and truncates: 12.4 becomes 12 and 12.5 becomes 13.
    return static_cast<int32_t>(value + 0.5f);
}

/// A cursor of the picture, hot in its middle; null when it cannot be made.
HCURSOR cursorOfPicture(Gdiplus::Bitmap* picture) {
    HBITMAP colour = picture ? gdiplusBitmapToHBITMAP(picture) : nullptr;
    if (!colour)
        return nullptr;
    ICONINFO info;
    // With fIcon TRUE, Windows ignores xHotspot and yHotspot and puts the hot spot at the centre.
    info.fIcon = TRUE;
    info.hbmColor = colour;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmap, so this one still belongs to us and is deleted whether
    // or not the icon was made.
    DeleteObject(colour);
    return icon;
}

} // namespace

// The picture is made from the parameter, not from controller_, which is declared after image_ and
// has no value yet at that point.
TpWin32BrushesDibWindow::TpWin32BrushesDibWindow(TpWin32BrushPaletteDialog* dialog,
                                                 TpWinBrushPaletteController* controller)
    : dialog_(dialog), image_(createBrushPaletteImage(controller, 1)), controller_(controller) {
    image_->buildTablets();
}

TpWin32BrushesDibWindow::~TpWin32BrushesDibWindow() {
    destroyDragCursors();
    // The picture lets go of the pixels before the section goes.
    image_.reset();
}

// Clears both handles, so it can run before each new pair and again in the destructor. The cursors
// come from CreateIconIndirect, hence DestroyIcon.
void TpWin32BrushesDibWindow::destroyDragCursors() {
    if (moveCursor_)
        DestroyIcon(moveCursor_);
    if (copyCursor_)
        DestroyIcon(copyCursor_);
    moveCursor_ = copyCursor_ = nullptr;
}

void TpWin32BrushesDibWindow::makeDragCursors() {
    // The old pair goes first, so an early return below leaves null cursors rather than those of
    // an earlier brush. onSetCursor then falls back to the arrow.
    destroyDragCursors();
    TpStateIcons* icon = image_->iconById(controller_->currentBrushId());
    ilImage* brush = icon ? icon->image(0) : nullptr;
    if (!brush)
        return;
    std::unique_ptr<Gdiplus::Bitmap> picture(ilImageToGdiplusBitmap(brush, false));
    if (!picture)
        return;
    moveCursor_ = cursorOfPicture(picture.get());
    // The copy cursor: the brush, a little smaller, on the copy plate whose
    // plus sign stays in sight at the top right.
    std::unique_ptr<Gdiplus::Bitmap> plate(
        TpWinBrushPresetIconManager::instance()->loadIconPicture(u"palette_CopyBrush.png"));
    if (!plate)
        return;
    const INT w = INT(plate->GetWidth()), h = INT(plate->GetHeight());
    {
        // The inner block ends the Graphics before the plate is read, so the drawing is finished.
        // On a 32 by 32 plate the brush lands at (0, 8), 24 wide and 24 high, which leaves the top
        // and right quarters free.
        Gdiplus::Graphics graphics(plate.get());
        graphics.DrawImage(picture.get(), 0, h / 4, w * 3 / 4, h * 3 / 4);
    }
    copyCursor_ = cursorOfPicture(plate.get());
}

HCURSOR TpWin32BrushesDibWindow::dragCursor() const {
    if (!dragging_)
        return nullptr;
    return copying_ ? copyCursor_ : moveCursor_;
}

TpWin32BrushesDibWindow* TpWin32BrushesDibWindow::create(TpWin32BrushPaletteDialog* dialog,
                                                         TpWinBrushPaletteController* controller,
                                                         int32_t x, int32_t y) {
    // Double clicks reach the window; registering again does nothing.
    TpWin32Window::registerWindowClass(kBrushesWindowClass, nullptr, nullptr, nullptr,
                                       CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    auto* window = new TpWin32BrushesDibWindow(dialog, controller);
    // The picture is refreshed before its width and height are read, since they give the child
    // window its rectangle.
    TpBrushPaletteImage* image = window->image();
    (void)image->refresh();
    window->TpWin32Window::create(kBrushesWindowClass, dialog->getHwnd(), nullptr,
                                  RECT{x, y, x + image->pixelWidth(), y + image->pixelHeight()},
                                  WS_CHILD | WS_VISIBLE, 0, u"");
    return window;
}

void TpWin32BrushesDibWindow::onCreated() {
    layout();
}

void TpWin32BrushesDibWindow::layout() {
    const int32_t width = image_->pixelWidth();
    const int32_t height = image_->pixelHeight();
    // The picture's target points into the DIB's pixels, so it is detached before the DIB is
    // freed. An empty picture or a failed DIB leaves it without a target.
    image_->setTargetImage(nullptr);
    dib_.reset();
    if (width <= 0 || height <= 0)
        return;
    void* bits = nullptr;
    dib_ = std::make_unique<ktDrawDib>(32, width, height, &bits);
    if (!bits)
        return;
    // One byte per channel and four interleaved channels match the 32 bits per pixel asked of the
    // DIB, so the picture draws straight into the window's pixels.
    auto* target = new ilDKMemoryImg(bits, ilSize(width, height, 1, 4), DataType::UChar,
                                     DimensionOrder::Interleaved);
    image_->setTargetImage(target);
    target->validate();
}

void TpWin32BrushesDibWindow::redraw() {
    image_->setScale(1);
    image_->compose();
    if (hwnd_) {
        // Nothing is erased first, and UpdateWindow paints at once instead of waiting for the
        // queue to empty, so feedback keeps up with a drag.
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
    }
}

void TpWin32BrushesDibWindow::pressCurrentBrush() {
    const int32_t id = ::currentBrushId();
    const int32_t set = TpBrushPresetLibrary::instance().groupIndexOf(id);
    (void)image_->pressIcon(set, id);
    (void)image_->setCurrentTablet(set);
}

void TpWin32BrushesDibWindow::rebuildView(bool rebuild) {
    // Without a rebuild the picture keeps its size, so pressing the current brush's icon and
    // recomposing is enough.
    if (!rebuild) {
        pressCurrentBrush();
        redraw();
        return;
    }
    (void)image_->rebuild(false);
    (void)image_->refresh();
    // The rebuilt picture may have another size, so it needs new pixels before redraw() composes
    // into them.
    layout();
    // This makes the brush's own set the current tablet; the call after it then puts the
    // controller's current set in its place.
    pressCurrentBrush();
    (void)image_->setCurrentTablet(controller_->currentSet());
    redraw();
    controller_->sizeViewToContent();
}

void TpWin32BrushesDibWindow::syncToCurrentBrush() {
    (void)image_->rebuild(true);
    (void)image_->refresh();
    layout();
    pressCurrentBrush();
    (void)image_->setCurrentTablet(controller_->currentSet());
    controller_->sizeViewToContent();
    redraw();
}

void TpWin32BrushesDibWindow::sizeToImage() {
    // SWP_NOMOVE is absent, so the zeros are a real position in the parent's client area.
    if (hwnd_)
        SetWindowPos(hwnd_, nullptr, 0, 0, image_->pixelWidth(), image_->pixelHeight(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32BrushesDibWindow::onPenDown(const TpPenEvent& event) {
    if (!controller_->canInteract()) {
        (void)showMessageBox(u"Please quit the capture mode before you switch to the other brush.",
                             u"", ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                             ktMessageBox::ResultOK, u"");
        return;
    }
    const int32_t x = palettePoint(event.x);
    const int32_t y = palettePoint(event.y);
    // Capture keeps the drag and the release coming here even when the pointer leaves the window.
    // The resize and edit branches return while still holding it, and onPenUp lets it go.
    capture();
    const int32_t id = image_->hitTest(x, y);
    const int32_t set = image_->tabletIndexAt(x, y);
    // Cleared before the button branches, so the drag and release that follow a button press find
    // pressed_ false and do nothing to the library.
    pressed_ = false;
    dragging_ = false;
    copying_ = false;
    if (image_->isMenuButtonId(id)) {
        // Pen points count y from the bottom, client points from the top: in a window 400 high, y
        // = 30 becomes 370.
        POINT screen{x, height() - y};
        ClientToScreen(hwnd_, &screen);
        releaseCapture();
        (void)image_->openMarkingMenu(controller_, screen.x, screen.y);
        redraw();
        return;
    }
    if (image_->isResizeButtonId(id)) {
        image_->onResizeButton();
        return;
    }
    if (image_->isEditButtonId(id)) {
        image_->onEditButton(true);
        return;
    }
    // Only a brush becomes the current brush: a press on a set's arrow or
    // between icons leaves the current brush alone.
    if (image_->isItemId(id))
        controller_->setCurrentBrush(id, set, true);
    // Must follow setCurrentBrush, because the cursors are drawn from the controller's current
    // brush.
    makeDragCursors();
    pressed_ = true;
    pressX_ = x;
    pressY_ = y;
    (void)image_->pressIcon(set, id);
    redraw();
}

void TpWin32BrushesDibWindow::onPenDrag(const TpPenEvent& event) {
    if (!pressed_ || !controller_->canInteract())
        return;
    const int32_t x = palettePoint(event.x);
    const int32_t y = palettePoint(event.y);
    (void)image_->setDropTarget(image_->tabletIndexAt(x, y));
    redraw();
    // Travel is the sum of both axes: 12 across and 9 down make 21 and start a drag, 12 and 8 do
    // not. Coming back closer does not end a drag once begun.
    if (controller_->isCurrentBrushMovable() &&
        std::abs(x - pressX_) + std::abs(y - pressY_) >= kDragDistance) {
        dragging_ = true;
        copying_ = (event.modifiers & TpPenEvent::ShiftModifier) != 0;
        if (HCURSOR cursor = dragCursor())
            SetCursor(cursor);
    }
}

void TpWin32BrushesDibWindow::onPenUp(const TpPenEvent& event) {
    // Comes before the pressed_ test, since button presses took the capture too without setting
    // pressed_.
    releaseCapture();
    if (!pressed_)
        return;
    pressed_ = false;
    if (dragging_)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    const int32_t x = palettePoint(event.x);
    const int32_t y = palettePoint(event.y);
    const int32_t id = image_->hitTest(x, y);
    const int32_t set = image_->tabletIndexAt(x, y);
    if (image_->releaseIcon(id)) {
        if (set < 0)
            return;
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        (void)library.setCollapsed(set, !library.isCollapsed(set));
        // Read after the toggle, so this is the new state: only a set that has just unfolded folds
        // the others.
        if (!library.isCollapsed(set))
            (void)controller_->collapseOtherSets(set);
        // Folding changes the picture, so it is rebuilt. The rebuild selects the controller's
        // current set, which is why the clicked set is selected again and drawn afterwards.
        rebuildView(true);
        (void)image_->setCurrentTablet(set);
        redraw();
        return;
    }
    // Only a drag moves the brush: a press that strays onto a neighbour
    // without travelling leaves the library as it was.
    if (dragging_)
        controller_->dropBrush(id, set);
    dragging_ = false;
    copying_ = false;
    (void)image_->setCurrentTablet(set);
    (void)image_->setDropTarget(-1);
    redraw();
}

void TpWin32BrushesDibWindow::onMouseMove(const TpPenEvent& event) {
    // Windows reports a leave once per request, so tracking is asked for again on each move.
    startMouseTracking();
    if (image_->setHoverIcon(image_->iconAt(palettePoint(event.x), palettePoint(event.y))))
        redraw();
}

void TpWin32BrushesDibWindow::onMouseLeave() {
    if (image_->setHoverIcon(nullptr))
        redraw();
}

void TpWin32BrushesDibWindow::onDoubleClick(const TpPenEvent& event) {
    if (image_->isItemId(image_->hitTest(palettePoint(event.x), palettePoint(event.y))))
        image_->onEditButton(false);
}

bool TpWin32BrushesDibWindow::onSetCursor() {
    // A drag keeps its cursor until the release.
    HCURSOR cursor = dragCursor();
    // Set on each request, or the arrow would replace the drag cursor while the pointer moves.
    SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

void TpWin32BrushesDibWindow::onMouseWheel(LPARAM, WPARAM wParam) {
    // The high word is a signed turn: 0xFF88 has to read as -120, not 65416.
    if (dialog_)
        (void)dialog_->onMouseWheel(static_cast<int16_t>(HIWORD(wParam)));
}
