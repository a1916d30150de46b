/*
 * Paints one layer row into a memory bitmap and passes the pen on that row to the dialog and its
 * controller. The small setters store a look flag and repaint at once; onPaint hands the flags to
 * the controller, which returns the row's picture. A press runs from onPenDown through onPenDrag
 * to onPenUp, and onPenDown settles which drag follows: a row drag, whose state the dialog keeps,
 * or an opacity drag, kept here in opacityDrag_. Pen heights count up from the row's foot, so they
 * are flipped where a top-down value is needed.
 */
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayerDibWindow.h"

#include "Application/PaneViews/LayerPane/Win32/TpWin32LayersEditorDialog.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/Platform/Window/Cursors.h"

#include <cstring>

namespace {

constexpr char16_t kLayerRowClass[] = u"TpWin32LayerDibWindow";

} // namespace

TpWin32LayerDibWindow::TpWin32LayerDibWindow(TpWin32LayersEditorDialog* dialog) : dialog_(dialog) {}

TpWin32LayerDibWindow::~TpWin32LayerDibWindow() {
    // The picture lets go of the pixels before the section goes.
    rowImage_.reset();
    if (hwnd_)
        DestroyWindow(hwnd_);
}

TpWin32LayerDibWindow* TpWin32LayerDibWindow::create(TpWin32LayersEditorDialog* dialog, int32_t x,
                                                     int32_t y, int32_t width, int32_t height) {
    TpWin32Window::registerWindowClass(kLayerRowClass, nullptr, nullptr, nullptr,
                                       CS_HREDRAW | CS_VREDRAW);
    auto* row = new TpWin32LayerDibWindow(dialog);
    // Without WS_VISIBLE the window starts hidden; the dialog's refreshRows shows it once it has a
    // layer to give it.
    row->TpWin32Window::create(kLayerRowClass, dialog->getHwnd(), nullptr,
                               RECT{x, y, x + width, y + height}, WS_CHILD | WS_BORDER, 0, u"");
    return row;
}

void TpWin32LayerDibWindow::onCreated() {
    rowImage_.reset();
    TpWin32DibWindow::onCreated();
    if (!dib_ || !dib_->bits())
        return;
    // The picture wraps the bitmap's own memory, four bytes a pixel, so what onPaint draws into it
    // lands directly in the window's bitmap.
    auto* image = new ilDKMemoryImg(dib_->bits(), ilSize(dib_->width(), dib_->height(), 1, 4),
                                    DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    rowImage_ = ilImageRef(image);
}

void TpWin32LayerDibWindow::onPaint() {
    TpWinLayersEditorController* controller = dialog_->controller();
    if (rowImage_ && layerPosition_ > 0) {
        // Rows above the temporary selection layer name the layer one up.
        int32_t row = layerPosition_;
        // With a temporary selection layer at 3, row 2 still names layer 2, while row 3 names
        // layer 4.
        const int32_t temporary = controller->temporarySelectionLayerPosition();
        if (temporary > 0 && row >= temporary)
            ++row;
        auto* memory = static_cast<ilDKMemoryImg*>(rowImage_.get());
        // Cleared first, so that a missing or smaller picture leaves zeros and not the remains of
        // the last one.
        std::memset(memory->getBuffer(), 0,
                    size_t(memory->getWidth()) * size_t(memory->getHeight()) * 4);
        if (ilImageRef picture =
                controller->renderRow(row, dragged_, dragMoved_, lineAtTop_, lineAtBottom_)) {
            ImageBlender copier(rowImage_.get());
            copier.setBlendMode(0);
            (void)copier.copyRect(0, 0, int(picture->getWidth()), int(picture->getHeight()),
                                  picture.get(), 0, 0, nullptr);
        }
    }
    TpWin32DibWindow::onPaint();
}

void TpWin32LayerDibWindow::repaint() {
    if (!hwnd_)
        return;
    InvalidateRect(hwnd_, nullptr, FALSE);
    // UpdateWindow paints before it returns, so the new look shows even while a drag keeps the
    // message queue busy.
    UpdateWindow(hwnd_);
}

void TpWin32LayerDibWindow::setLayer(int32_t position) {
    layerPosition_ = position;
    const bool current = position == thePaintManager().getCurrentLayerIndex(PaintManager::kCurrent);
    // Scrolling gives the layers to other row windows, so the drag look is worked out again from
    // the dialog's state. The drop lines are not touched here; the dialog takes them off and sets
    // them again itself.
    dragged_ = dialog_->isDragging() && current;
    dragMoved_ = dragged_ && position != dialog_->dragTarget();
    repaint();
}

void TpWin32LayerDibWindow::setDragged(bool on) {
    dragged_ = on;
    if (!on)
        dragMoved_ = false;
    repaint();
}

void TpWin32LayerDibWindow::setDragMoved(bool on) {
    dragMoved_ = on;
    repaint();
}

void TpWin32LayerDibWindow::setLineAtTop(bool on) {
    lineAtTop_ = on;
    repaint();
}

void TpWin32LayerDibWindow::setLineAtBottom(bool on) {
    lineAtBottom_ = on;
    repaint();
}

void TpWin32LayerDibWindow::beginDragLook() {
    dragged_ = true;
    dragMoved_ = false;
    repaint();
}

void TpWin32LayerDibWindow::onPenDown(const TpPenEvent& event) {
    TpWinLayersEditorController* controller = dialog_->controller();
    const float x = float(int32_t(event.x + 0.5f));
    const float y = float(int32_t(event.y + 0.5f));
    const float w = float(dialog_->rowWindowWidth()), h = float(dialog_->rowWindowHeight());
    const bool tools = TpSketchToolManager::exists();
    if (tools) {
        (void)TpSketchToolManager::instance().finishSelection();
        TpSketchToolManager::instance().commitPendingEdits(true);
    }
    PaintManager& paint = thePaintManager();
    // Must be read before selectLayer, which makes the pressed layer the current one;
    // handlePenDown is told whether it already was.
    const bool wasCurrent = paint.getCurrentLayerIndex(PaintManager::kCurrent) == layerPosition_;
    controller->selectLayer(layerPosition_);
    capture();
    int32_t menu = -1;
    // The controller takes fractions of the row with y down: at the foot y is 0 and gives 1, at
    // the top y is h and gives 0.
    const int32_t result =
        controller->handlePenDown(layerPosition_, x / w, (h - y) / h, wasCurrent, menu);
    opacityDrag_ = result == TpLayersEditorController::kPressOpacity;
    if (result == TpLayersEditorController::kPressDrag)
        dialog_->startDrag(layerPosition_, y);
    // This also runs after startDrag: the row drag lives on in the dialog's dragging_, while an
    // opacity drag must not be ended yet and shows its value in the title.
    if (!opacityDrag_)
        dialog_->endPress();
    else
        dialog_->setTitle(true);
    if (!tools)
        return;
    const int32_t current = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    // The selection comes back only if the press left menu at -1 and the layer that is current now
    // is unlocked and visible.
    if (menu == -1 && !paint.isLayerLocked(current, PaintManager::kCurrent) &&
        paint.isLayerVisible(current, PaintManager::kCurrent))
        TpSketchToolManager::instance().restoreSelection();
    else
        TpSketchToolManager::instance().dropSelectionState();
}

void TpWin32LayerDibWindow::onMouseMove(const TpPenEvent& event) {
    if (dialog_->isDragging() || opacityDrag_)
        return;
    TpWinLayersEditorController* controller = dialog_->controller();
    const float w = float(dialog_->rowWindowWidth()), h = float(dialog_->rowWindowHeight());
    bool current = thePaintManager().getCurrentLayerIndex(PaintManager::kCurrent) == layerPosition_;
    // While the selection tool is busy, even the current layer's row is reported as not current.
    if (TpSketchToolManager::exists() && !TpSketchToolManager::instance().isSelectionIdle())
        current = false;
    controller->updateMoveHover(event.x / w, (h - event.y) / h, current);
}

void TpWin32LayerDibWindow::onPenDrag(const TpPenEvent& event) {
    if (dialog_->isDragging()) {
        // Turns the height from the foot into a client y counted down: in a row 68 high, 60
        // becomes 8.
        POINT point{int32_t(event.x), dialog_->rowWindowHeight() - int32_t(event.y)};
        ClientToScreen(hwnd_, &point);
        dialog_->dragTo(point);
        dialog_->controller()->setCursorMode(2);
    } else if (opacityDrag_) {
        dialog_->dragOpacity(int32_t(event.y + 0.5f), false);
    }
}

void TpWin32LayerDibWindow::onPenUp(const TpPenEvent& event) {
    releaseCapture();
    if (dialog_->isDragging()) {
        dialog_->endDrag();
        dialog_->controller()->setCursorMode(0);
    }
    if (opacityDrag_) {
        // The flag falls before the last dragOpacity, which commits the value that the moves
        // before it had only previewed.
        opacityDrag_ = false;
        dialog_->dragOpacity(int32_t(event.y + 0.5f), true);
    }
    dialog_->endPress();
}

bool TpWin32LayerDibWindow::onSetCursor() {
    dialog_->controller()->updateCursor();
    return true;
}
