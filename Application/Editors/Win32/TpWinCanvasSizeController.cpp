/*
 * Links the canvas size rules of the base class to two number fields, two unit lists and a three
 * by three anchor grid. User input arrives in the `on...` handlers, which read the control and
 * pass the value to the base class; results come back through the `show...` methods. `updating_`
 * separates text written by the code from typing, and the two dirty flags hold back a commit until
 * an edited field loses the focus. `dialog_` is set just for the duration of `runModal`.
 */
#include "Application/Editors/Win32/TpWinCanvasSizeController.h"

#include "Application/Document/TpSketchUnits.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpSizeDialogText.h"
#include "Application/Editors/Win32/TpWin32CanvasSizeDialog.h"
#include "Components/Base/OS/ktNumberFormat.h"

#include <new>

using ktString::IString;

namespace {

constexpr int32_t kWidthField = 1003;
constexpr int32_t kWidthUnits = 1004;
constexpr int32_t kHeightField = 1005;
constexpr int32_t kHeightUnits = 1006;

} // namespace

TpWinCanvasSizeController* createCanvasSizeController() {
    return new (std::nothrow) TpWinCanvasSizeController();
}

TpWinCanvasSizeController::TpWinCanvasSizeController() = default;

TpWinCanvasSizeController::~TpWinCanvasSizeController() = default;

bool TpWinCanvasSizeController::runDialog(TpSketchWindowController* window) {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(window);
    return win && runModal(win->mainWindow());
}

bool TpWinCanvasSizeController::runModal(HWND parent) {
    // The same controller can be run again, and a dirty flag left from the last run would commit a
    // field that the user has not touched.
    updating_ = false;
    widthDirty_ = false;
    heightDirty_ = false;
    TpWin32CanvasSizeDialog dialog(this);
    dialog_ = &dialog;
    const bool ok = dialog.run(parent);
    dialog_ = nullptr;
    return ok;
}

// Percent takes row 0, so the other units move down by one and must stay consecutive for the sum
// to hold. An unknown unit gives -1, which makes CB_SETCURSEL clear the selection.
int32_t TpWinCanvasSizeController::unitToRow(int32_t unit) {
    switch (unit) {
    case kUnitPixels:
    case kUnitInches:
    case kUnitCm:
    case kUnitMm:
        return unit + 1;
    case kUnitPercent:
        return 0;
    default:
        return -1;
    }
}

// The inverse of `unitToRow`: row 3 gives unit value 2. CB_GETCURSEL reports -1 when no row is
// selected, and that ends in the pixels fallback.
int32_t TpWinCanvasSizeController::rowToUnit(int32_t row) {
    if (row == 0)
        return kUnitPercent;
    if (row >= 1 && row <= 4)
        return row - 1;
    return kUnitPixels;
}

void TpWinCanvasSizeController::fillUnitList(int32_t id) {
    HWND list = dialog_ ? dialog_->getItem(id) : nullptr;
    if (!list)
        return;
    // `reset` can run more than once; without emptying the list the rows would pile up and a row
    // number would no longer identify its unit.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const IString percent = TpSizeDialogText::localized(u"percent");
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(percent.asWChar()));
    // Rows carry no unit of their own, just their position, so this order has to match the
    // arithmetic in `unitToRow` and `rowToUnit`.
    for (int32_t unit = TpSketchUnits::kPixels; unit <= TpSketchUnits::kMillimetres; ++unit) {
        const IString name = TpSketchUnits::lengthUnitName(unit);
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.asWChar()));
    }
}

void TpWinCanvasSizeController::selectUnit(int32_t id, int32_t unit) {
    if (HWND list = dialog_ ? dialog_->getItem(id) : nullptr)
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(unitToRow(unit)), 0);
}

int32_t TpWinCanvasSizeController::readUnit(int32_t id) const {
    HWND list = dialog_ ? dialog_->getItem(id) : nullptr;
    return list ? rowToUnit(static_cast<int32_t>(SendMessageW(list, CB_GETCURSEL, 0, 0)))
                : kUnitPixels;
}

void TpWinCanvasSizeController::setEditValue(int32_t id, float value, int32_t unit) {
    if (!dialog_)
        return;
    ktNumberFormat format = TpSketchUnits::lengthNumberFormat(unit);
    // Percent is not a length, so it replaces the length format with its own: two decimals,
    // trailing zeros trimmed.
    if (unit == kUnitPercent) {
        format = ktNumberFormat();
        format.decimals = 2;
        format.trimZeros = true;
    }
    // Changing the text of an edit control notifies the dialog before the call returns. Without
    // the flag `onEditChanged` would take this for typing, mark the field dirty and feed the value
    // back into the base class.
    updating_ = true;
    dialog_->setItemText(id, format.format(value));
    updating_ = false;
}

// Gives -1 for a field that cannot be read, so the change and commit handlers can tell it from a
// typed 0. `readNewSize` uses 0 for the same case.
float TpWinCanvasSizeController::readField(int32_t id) const {
    float value = -1.0f;
    if (!dialog_ || !dialog_->getItemFloat(id, value))
        return -1.0f;
    return value;
}

void TpWinCanvasSizeController::reset() {
    // The rows go in before the base reset, so that a unit selected in its course finds a row;
    // selecting in an empty list has no effect.
    fillUnitList(kWidthUnits);
    fillUnitList(kHeightUnits);
    TpCanvasSizeController::reset();
}

void TpWinCanvasSizeController::showCurrentSize(const IString& width, const IString& height,
                                                const IString& memory) {
    if (!dialog_)
        return;
    dialog_->setItemText(1000, width);
    dialog_->setItemText(1001, height);
    dialog_->setItemText(1002, memory);
}

void TpWinCanvasSizeController::showNewSize(float width, int32_t wUnit, float height,
                                            int32_t hUnit) {
    if (!dialog_)
        return;
    // The text goes through `setEditValue`, so neither field becomes dirty. The unit lists need no
    // such guard, because CB_SETCURSEL sends no selection change notification.
    setEditValue(kWidthField, width, wUnit);
    selectUnit(kWidthUnits, wUnit);
    setEditValue(kHeightField, height, hUnit);
    selectUnit(kHeightUnits, hUnit);
}

void TpWinCanvasSizeController::readNewSize(float& width, int32_t& wUnit, float& height,
                                            int32_t& hUnit) {
    // These values stay when there is no dialog: -1 means that nothing was read, while 0 below
    // means an unreadable field.
    width = -1.0f;
    height = -1.0f;
    wUnit = kUnitPixels;
    hUnit = kUnitPixels;
    if (!dialog_)
        return;
    // OK reads an empty or unreadable field as 0: too small, so corrected.
    if (!dialog_->getItemFloat(kWidthField, width))
        width = 0.0f;
    if (!dialog_->getItemFloat(kHeightField, height))
        height = 0.0f;
    wUnit = readUnit(kWidthUnits);
    hUnit = readUnit(kHeightUnits);
}

void TpWinCanvasSizeController::showNewMemorySize(const IString& text) {
    if (dialog_)
        dialog_->setItemText(1007, text);
}

void TpWinCanvasSizeController::showAnchorArrows(const int32_t codes[9]) {
    // The codes are kept even without a dialog, and `arrowCode` hands them out later. The caller
    // must supply nine.
    std::copy(codes, codes + 9, arrowCodes_);
    if (!dialog_)
        return;
    // Ids 1008 to 1016 are the nine cells in order; they are just marked for repainting here, not
    // drawn.
    for (int32_t id = 1008; id <= 1016; ++id)
        InvalidateRect(dialog_->getItem(id), nullptr, FALSE);
}

int32_t TpWinCanvasSizeController::arrowCode(int32_t cell) const {
    return cell >= 0 && cell < 9 ? arrowCodes_[cell] : 5;
}

void TpWinCanvasSizeController::showFieldError(int32_t id, bool width, const IString& title,
                                               const IString& text) {
    const bool shown = dialog_ && TpWin32Dialog::showBalloonTip(dialog_->getHwnd(), id,
                                                                title.asWChar(), text.asWChar(), 2);
    // Without a dialog or a balloon the base class reports the error, and `width` picks which of
    // its two methods is called.
    if (!shown) {
        if (width)
            TpCanvasSizeController::showWidthError(title, text);
        else
            TpCanvasSizeController::showHeightError(title, text);
    }
    // With TRUE as the last argument the message takes a window handle. Unlike a bare SetFocus, it
    // also lets the dialog keep its default button in step with the focus.
    if (dialog_)
        SendMessageW(dialog_->getHwnd(), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(dialog_->getItem(id)), TRUE);
}

void TpWinCanvasSizeController::showWidthError(const IString& title, const IString& text) {
    showFieldError(kWidthField, true, title, text);
}

void TpWinCanvasSizeController::showHeightError(const IString& title, const IString& text) {
    showFieldError(kHeightField, false, title, text);
}

void TpWinCanvasSizeController::onEditChanged(int32_t id) {
    if (updating_ || !dialog_ || cancelled)
        return;
    const float value = readField(id);
    if (id == kWidthField) {
        widthDirty_ = true;
        widthChanged(value);
    } else if (id == kHeightField) {
        heightDirty_ = true;
        heightChanged(value);
    }
}

void TpWinCanvasSizeController::onEditKillFocus(int32_t id) {
    if (!dialog_ || cancelled)
        return;
    const float value = readField(id);
    // A field that was not edited is not committed when the focus leaves.
    if (id == kWidthField && widthDirty_) {
        // Cleared before the commit, so that a focus change caused by `widthCommitted`, for
        // instance through `showFieldError`, cannot commit the same edit twice.
        widthDirty_ = false;
        widthCommitted(value);
    } else if (id == kHeightField && heightDirty_) {
        heightDirty_ = false;
        heightCommitted(value);
    }
}

void TpWinCanvasSizeController::onUnitChanged(int32_t id) {
    if (!dialog_ || cancelled)
        return;
    if (id == kWidthUnits) {
        widthUnitChanged(readUnit(kWidthUnits));
        SendMessageW(dialog_->getHwnd(), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(dialog_->getItem(kWidthField)), TRUE);
    } else if (id == kHeightUnits) {
        heightUnitChanged(readUnit(kHeightUnits));
        SendMessageW(dialog_->getHwnd(), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(dialog_->getItem(kHeightField)), TRUE);
    }
}

void TpWinCanvasSizeController::onAnchorClicked(int32_t id) {
    if (!dialog_ || id < 1008 || id > 1016)
        return;
    const int32_t cell = id - 1008;
    // Turns the cell into a column from -1 to 1 and a row from 1 down to -1. Id 1008 is cell 0 and
    // gives (-1, 1), 1012 is cell 4 and gives (0, 0), 1016 is cell 8 and gives (1, -1).
    anchorChanged(cell % 3 - 1, 1 - cell / 3);
}
