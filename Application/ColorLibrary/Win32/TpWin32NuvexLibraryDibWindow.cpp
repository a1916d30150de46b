/*
 * Keeps the panel's picture and the DIB it renders into in step, and turns pointer and wheel input
 * into controller calls followed by a repaint. The picture draws into memory that belongs to the
 * DIB, so a change of size goes through rebuildDib before the next render. A press that hits
 * something records the item and the down point, a drag measures its travel from that point, and a
 * release drops the colour and clears the controller's three press flags. Changes of content go
 * through refresh(true), plain highlight changes through redraw.
 */
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDibWindow.h"

#include "Application/ColorLibrary/NuvexColorGroupNode.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpCurrentColorInfoView.h"
#include "Application/ColorLibrary/TpNuvexColorBar.h"
#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"
#include "Application/ColorLibrary/TpNuvexLibraryImage.h"
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDialog.h"

#include "Application/Tools/TpPenEvent.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

#include <cstdlib>

namespace {

constexpr char16_t kNuvexWindowClass[] = u"TpNuvexLibraryDibWindow";
/// The inner limits of the panel's 138-point bars (left edge 4).
constexpr int32_t kBarLeft = 4;
constexpr int32_t kBarRight = 142;

// The cast cuts off the fraction, so the added half rounds non-negative values to the nearest
// point: 3.4 gives 3 and 3.5 gives 4.
int32_t nuvexPoint(float value) {
    return static_cast<int32_t>(value + 0.5f);
}

} // namespace

TpWin32NuvexLibraryDibWindow::TpWin32NuvexLibraryDibWindow(TpWin32NuvexLibraryDialog* dialog,
                                                           TpNuvexLibraryController* controller)
    : dialog_(dialog), controller_(controller),
      image_(std::make_unique<TpNuvexLibraryImage>(controller, 1)) {
    // Built before any window exists, because create() takes the window's size from the picture.
    image_->build();
}

TpWin32NuvexLibraryDibWindow::~TpWin32NuvexLibraryDibWindow() {
    // The picture lets go of the pixels before the section goes.
    image_.reset();
    // The drag cursors come from CreateIconIndirect, so Windows does not free them with the
    // window. Null means none was made.
    if (colorCursor_)
        DestroyIcon(reinterpret_cast<HICON>(colorCursor_));
    if (copyCursor_)
        DestroyIcon(reinterpret_cast<HICON>(copyCursor_));
}

TpWin32NuvexLibraryDibWindow*
TpWin32NuvexLibraryDibWindow::create(int32_t x, int32_t y, TpWin32NuvexLibraryDialog* dialog,
                                     TpNuvexLibraryController* controller) {
    // Redrawn whole on any resize; double clicks arrive (and do nothing).
    TpWin32Window::registerWindowClass(kNuvexWindowClass, nullptr, nullptr, nullptr,
                                       CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    auto* window = new TpWin32NuvexLibraryDibWindow(dialog, controller);
    TpNuvexLibraryImage* image = window->image();
    // The base class must be named here, since this class's static create hides the inherited one.
    // The rectangle holds edges, not sizes, hence the sums.
    window->TpWin32Window::create(kNuvexWindowClass, dialog->getHwnd(), nullptr,
                                  RECT{x, y, x + image->pixelWidth(), y + image->pixelHeight()},
                                  WS_CHILD | WS_VISIBLE, 0, u"");
    return window;
}

void TpWin32NuvexLibraryDibWindow::onCreated() {
    rebuildDib();
}

// The new size is ignored on purpose: the DIB follows the picture's size, not the window's.
void TpWin32NuvexLibraryDibWindow::onSize(int32_t, int32_t) {
    rebuildDib();
}

void TpWin32NuvexLibraryDibWindow::rebuildDib() {
    const int32_t width = image_->pixelWidth();
    const int32_t height = image_->pixelHeight();
    // The picture is detached first, because its target points into the old DIB's memory. If the
    // size is empty or no bits come back, it simply stays without a target.
    image_->setTargetImage(nullptr);
    dib_.reset();
    if (width <= 0 || height <= 0)
        return;
    void* bits = nullptr;
    dib_ = std::make_unique<ktDrawDib>(32, width, height, &bits);
    if (!bits)
        return;
    // Four interleaved bytes per pixel match the 32-bit DIB, so the picture writes straight into
    // the memory that is painted.
    auto* target = new ilDKMemoryImg(bits, ilSize(width, height, 1, 4), DataType::UChar,
                                     DimensionOrder::Interleaved);
    image_->setTargetImage(target);
    target->validate();
}

void TpWin32NuvexLibraryDibWindow::resizeToImage() {
    if (!hwnd_)
        return;
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    // An equal height ends here and spares a needless size change. Otherwise only the height
    // changes, and SWP_NOREDRAW leaves the painting to a later redraw.
    if (rect.bottom - rect.top == image_->pixelHeight())
        return;
    SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, image_->pixelHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void TpWin32NuvexLibraryDibWindow::redraw() {
    image_->setScale(1);
    image_->render();
    if (hwnd_) {
        // The pixels are already rendered at this point. FALSE skips erasing the background, and
        // UpdateWindow paints at once instead of waiting for the message queue.
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
    }
}

void TpWin32NuvexLibraryDibWindow::layoutAndRedraw() {
    image_->layout();
    image_->invalidate();
    redraw();
}

void TpWin32NuvexLibraryDibWindow::refresh(bool rebuild) {
    if (rebuild) {
        image_->syncCollapsed();
        rebuildDib();
        // Folding a group or turning the wheel leaves the brush as it was:
        // the colour goes again only when the brush lacks it.
        (void)controller_->reapplyCurrentColor();
        image_->layout();
        image_->invalidate();
        // The dialog is fitted only after the new layout is known, and the redraw below comes last
        // so that it shows the final state.
        controller_->relayoutWindow();
    }
    redraw();
}

bool TpWin32NuvexLibraryDibWindow::isDrag(int32_t dx, int32_t dy) {
    // The limit itself is still a click: a travel of 12 and 8 adds up to 20 and is no drag, 12 and
    // 9 makes 21 and is one.
    return std::abs(dx) + std::abs(dy) > kDragDistance;
}

int32_t TpWin32NuvexLibraryDibWindow::wheelStep(int32_t delta, uint32_t lines) {
    if (lines == 0)
        return 0;
    // Above 120 lines a notch the division gives 0, which would make the
    // wheel do nothing at all: one group per notch at least.
    const int32_t step = std::max<int64_t>(1, 120 / int64_t(lines));
    // With 3 lines the step is 40, so a delta of 120 gives 3 * 3 = 9 and returns 1, while a delta
    // of 30 gives 0. With the page-scroll setting, the largest unsigned value, the step is 1 and
    // the cap of 120 keeps the product small. Only the sign survives.
    const int64_t amount = int64_t(delta / step) * int64_t(std::min<uint32_t>(lines, 120));
    return amount > 0 ? 1 : amount < 0 ? -1 : 0;
}

HCURSOR TpWin32NuvexLibraryDibWindow::makeCursor(ilImage* image) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(image ? ilImageToGdiplusBitmap(image, true) : nullptr);
    HBITMAP picture = bitmap ? gdiplusBitmapToHBITMAP(bitmap.get()) : nullptr;
    if (!picture)
        return nullptr;
    ICONINFO info;
    // FALSE asks for a cursor rather than an icon; only then does Windows use the hotspot.
    info.fIcon = FALSE;
    info.xHotspot = 14;
    info.yHotspot = 14;
    info.hbmMask = picture;
    info.hbmColor = picture;
    HCURSOR cursor = reinterpret_cast<HCURSOR>(CreateIconIndirect(&info));
    // CreateIconIndirect copies the bitmaps it is given, so this one is freed whether or not the
    // cursor was made. The caller owns the cursor.
    DeleteObject(picture);
    return cursor;
}

void TpWin32NuvexLibraryDibWindow::buildDragCursors() {
    if (!controller_->isColorIndex(controller_->currentItem()))
        return;
    TpStateIcons* item = image_->iconById(controller_->currentItem());
    ilImage* swatch = item ? item->image(0) : nullptr;
    if (!swatch)
        return;
    // The old cursor is destroyed only once its successor exists, so a failed conversion leaves
    // the earlier one in use.
    if (HCURSOR made = makeCursor(swatch)) {
        if (colorCursor_)
            DestroyIcon(reinterpret_cast<HICON>(colorCursor_));
        colorCursor_ = made;
    }
    ilImageRef plate;
    (void)loadResourceImage(plate, u"palette_CopyBrush.png", 1.0f);
    if (!plate)
        return;
    // Blending goes into a fresh image of the plate's size, plate first so that the swatch lies on
    // top. A plate 40 high and a swatch 28 high put the swatch at y = 12, reaching up to the top
    // edge.
    ilImageRef copy = nuvexMemoryImage(plate->getWidth(), plate->getHeight());
    ImageBlender blender(copy.get());
    nuvexBlend(blender, plate.get(), 0, 0);
    blender.setBlendMode(1);
    // The swatch over the plate's top-left corner, as the colour cursor
    // shows it.
    nuvexBlend(blender, swatch, 0, plate->getHeight() - swatch->getHeight());
    if (HCURSOR made = makeCursor(copy.get())) {
        if (copyCursor_)
            DestroyIcon(reinterpret_cast<HICON>(copyCursor_));
        copyCursor_ = made;
    }
}

bool TpWin32NuvexLibraryDibWindow::onSetCursor() {
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the arrow does not override
    // the cursor that onPenDrag sets during a drag.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

void TpWin32NuvexLibraryDibWindow::onMouseMove(const TpPenEvent& event) {
    const int32_t x = nuvexPoint(event.x);
    const int32_t y = nuvexPoint(event.y);
    const int32_t item = image_->hitTest(x, y);
    TpCurrentColorInfoView* info = image_->currentColorView();
    TpNuvexColorBar* bar = info ? info->complementaryBar() : nullptr;
    if (bar && bar->isBarItem(item)) {
        // Only x from 5 to 141 counts as on the bar. Beyond that the move ends here, with marker
        // and hover left as they were.
        if (x > kBarRight - 1 || x <= kBarLeft)
            return;
        const int32_t segment = bar->segmentAt(x);
        if (segment != bar->pointer()) {
            bar->setPointer(segment);
            redraw();
        }
    } else if (bar) {
        bar->setPointer(-1);
    }
    TpStateIcons* icon = image_->iconById(item);
    if (icon == image_->hoveredIcon())
        return;
    // The pressed icon never takes the hover look; over it the hover is cleared instead.
    if (icon == image_->pressedIcon())
        icon = nullptr;
    if (image_->setHoverIcon(icon))
        redraw();
}

void TpWin32NuvexLibraryDibWindow::onPenDown(const TpPenEvent& event) {
    const int32_t x = nuvexPoint(event.x);
    const int32_t y = nuvexPoint(event.y);
    // Captured before the hit test, so that drags and the release still arrive when the pen leaves
    // the window. onPenUp gives the capture back in every case.
    capture();
    const int32_t e = image_->hitTest(x, y);
    const int32_t v = image_->viewAt(x, y);
    if (e == -1 && v == -1)
        return;
    controller_->setPressedItem(e);
    controller_->pickColor(e, v);
    // Must follow pickColor, since the cursors are made from the controller's current item.
    buildDragCursors();
    downX_ = x;
    downY_ = y;
    if (image_->press(v, e) || controller_->complementaryPressed) {
        if (controller_->togglePressed) {
            (void)image_->release(v, e);
            refresh(true);
        } else if (controller_->groupBarPressed) {
            if (x >= kBarRight || x <= kBarLeft)
                return;
            // Pressing again at the same x skips the costly rebuild. The complementary bar below
            // has no such check and rebuilds on each press within its limits.
            if (x != controller_->groupBarX) {
                controller_->groupBarX = x;
                (void)image_->release(v, e);
                refresh(true);
            }
        } else if (controller_->complementaryPressed) {
            if (x >= kBarRight || x <= kBarLeft)
                return;
            controller_->complementaryX = x;
            (void)image_->release(v, e);
            refresh(true);
        }
        redraw();
    }
    if (image_->release(v, e))
        refresh(true);
}

void TpWin32NuvexLibraryDibWindow::onPenDrag(const TpPenEvent& event) {
    const int32_t x = nuvexPoint(event.x);
    const int32_t y = nuvexPoint(event.y);
    const int32_t e = image_->hitTest(x, y);
    const int32_t v = image_->viewAt(x, y);
    // Across the standard group the pressed swatch stays: it is the colour
    // being dragged; across the custom group it follows the pen.
    if (v != TpNuvexLibraryImage::kStandardView || controller_->groupBarPressed) {
        TpStateIcons* before = image_->pressedIcon();
        (void)image_->press(v, e);
        // Repaints only when the press moved to another icon, not on every move of the pen.
        if (image_->pressedIcon() != before)
            redraw();
    }
    if (controller_->isPressedItemColor() && isDrag(x - downX_, y - downY_)) {
        // Shift is read on each move, so the user can switch between the two cursors in mid-drag.
        // A negative result means that the key is down now.
        HCURSOR cursor = GetAsyncKeyState(VK_SHIFT) < 0 ? copyCursor_ : colorCursor_;
        if (cursor)
            SetCursor(cursor);
        return;
    }
    if (controller_->groupBarPressed && x > kBarLeft && x < kBarRight &&
        x != controller_->groupBarX) {
        controller_->groupBarX = x;
        (void)image_->release(v, e);
        refresh(true);
    }
}

void TpWin32NuvexLibraryDibWindow::onPenUp(const TpPenEvent& event) {
    releaseCapture();
    const int32_t x = nuvexPoint(event.x);
    const int32_t y = nuvexPoint(event.y);
    const int32_t e = image_->hitTest(x, y);
    const int32_t v = image_->viewAt(x, y);
    bool stop = false;
    if (e == -1 && v == -1 && hwnd_) {
        // Over the panel's background, where no view lies, the drop means
        // nothing; outside the window it takes a custom colour away.
        RECT rect{};
        GetWindowRect(hwnd_, &rect);
        // Pen y runs upward but client y runs downward, hence the flip: in a window 300 high, y =
        // 20 becomes 280.
        POINT screen{x, height() - y};
        ClientToScreen(hwnd_, &screen);
        stop = screen.x >= rect.left && screen.x <= rect.right && screen.y >= rect.top &&
               screen.y <= rect.bottom;
    }
    if (!stop) {
        // Outside the window v is -1, and the drop goes through without asking. View 0 never
        // receives a drop, and higher views must accept it first.
        if (v < 0 || (v > 0 && image_->acceptsDrop(v)))
            controller_->dropColor(e, v);
        if (!image_->isGroupBarItem(controller_->currentItem()))
            (void)image_->press(v, controller_->currentItem());
        redraw();
    }
    // Cleared on both paths, even when the drop was ignored; a group bar flag left set would let
    // the next drag scrub the bar.
    controller_->togglePressed = false;
    controller_->groupBarPressed = false;
    controller_->complementaryPressed = false;
}

void TpWin32NuvexLibraryDibWindow::onMouseWheel(LPARAM, WPARAM wParam) {
    UINT lines = 0;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        return;
    // The cast to SHORT keeps the sign of the high word: 0xFF88 is -120, not 65416.
    const int32_t step = wheelStep(static_cast<SHORT>(HIWORD(wParam)), lines);
    if (step == 0)
        return;
    NuvexColorLibrary& library = controller_->library();
    NuvexColorGroupNode* category = library.currentCategory();
    if (!category)
        return;
    // With no child selected this equals childCount(). For 3 groups that is 3: a negative step
    // then selects group 2, while a positive one leaves the index at 3. At either end the index
    // stays put, yet the refresh still runs.
    int32_t g = category->selectedChildIndex();
    const int32_t n = category->childCount();
    if (step > 0 && g < n - 1)
        ++g;
    else if (step < 0 && g > 0)
        --g;
    library.selectGroup(g);
    refresh(true);
}
