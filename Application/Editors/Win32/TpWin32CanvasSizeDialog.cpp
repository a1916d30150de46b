/*
 * Loads the arrow pictures when constructed, lines up the nine anchor cells when the dialog opens,
 * and then passes edit, unit and anchor notifications to the controller. The grid keeps no state
 * here: each cell asks the controller for its arrow code whenever it is drawn. The dialog's own
 * calls on the controller are skipped when it is null, and the cells are then drawn plain.
 */
#include "Application/Editors/Win32/TpWin32CanvasSizeDialog.h"

#include "Application/Editors/Win32/TpSizeDialogButtons.h"
#include "Application/Editors/Win32/TpWinCanvasSizeController.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Dialogs/DialogScale.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Monitors.h"

namespace {

// The nine cell ids run row by row without a gap, so id minus 1008 is the cell index: 1012 is cell
// 4, the centre.
constexpr int32_t kFirstAnchor = 1008;
constexpr int32_t kLastAnchor = 1016;

// The arrow pictures by code, which follows the numeric keypad read from
// the top: 1 up-left .. 9 down-right, with the anchor (0) and blank cells (5)
// drawn without one.
constexpr const char16_t* kArrowNames[10] = {
    nullptr,           u"arrow_left_up.png",   u"arrow_up.png",  u"arrow_right_up.png",
    u"arrow_left.png", nullptr,                u"arrow_right.png", u"arrow_left_down.png",
    u"arrow_down.png", u"arrow_right_down.png"};

} // namespace

TpWin32CanvasSizeDialog::TpWin32CanvasSizeDialog(TpWinCanvasSizeController* controller)
    : controller_(controller) {
    // A dialog drawn at twice the size takes the doubled pictures, drawn
    // for it, where the pack has them.
    const bool doubled = platDialogScale() >= 2;
    // Without a resource manager every entry stays null and the cells are drawn without arrows.
    if (ktWinResourceManager* resources = ktWinResourceManager::fromInstance())
        for (int32_t code = 0; code < 10; ++code) {
            if (!kArrowNames[code])
                continue;
            const ktString::IString name(kArrowNames[code]);
            if (doubled)
                arrows_[code].reset(resources->loadDataImage(doubleResolutionName(name)));
            // Runs at normal size, and also as the fallback when the doubled picture could not be
            // loaded.
            if (!arrows_[code])
                arrows_[code].reset(resources->loadDataImage(name));
        }
}

Gdiplus::Bitmap* TpWin32CanvasSizeDialog::arrowPicture(int32_t code) const {
    // The range check lets onDrawItem pass on whatever code the controller returns.
    return code >= 0 && code < 10 ? arrows_[code].get() : nullptr;
}

TpWin32CanvasSizeDialog::~TpWin32CanvasSizeDialog() = default;

bool TpWin32CanvasSizeDialog::run(HWND parent) {
    return doModal(kTemplateId, parent) == IDOK;
}

INT_PTR TpWin32CanvasSizeDialog::onInitDialog() {
    // Square cells, neighbours sharing their one-pixel border.
    RECT first;
    if (HWND item = getItem(kFirstAnchor); item && getItemRect(item, first)) {
        // The first cell's height sets the size of the whole grid. With side 20 at (10, 30), cell
        // 5 is column 2, row 1 and goes to (48, 49): steps of 19 make the borders overlap.
        const LONG side = first.bottom - first.top;
        for (int32_t cell = 0; cell < 9; ++cell) {
            const RECT r{first.left + (cell % 3) * (side - 1), first.top + (cell / 3) * (side - 1),
                         0, 0};
            RECT placed{r.left, r.top, r.left + side, r.top + side};
            setItemRect(getItem(kFirstAnchor + cell), placed, false);
        }
    }
    if (controller_)
        controller_->reset();
    return TRUE;
}

INT_PTR TpWin32CanvasSizeDialog::onCommand(int32_t code, int32_t id) {
    // The shared buttons are answered first; only ids that call does not take reach the switch.
    if (answerSizeDialogButton(getHwnd(), controller_, id))
        return 1;
    switch (id) {
    case 1003:
    case 1005:
        if (!controller_)
            return 0;
        // Setting an edit's text from code can send EN_CHANGE too, so onEditChanged may be entered
        // during the controller's own writes.
        if (code == EN_CHANGE) {
            controller_->onEditChanged(id);
            return 1;
        }
        if (code == EN_KILLFOCUS) {
            controller_->onEditKillFocus(id);
            return 1;
        }
        return 0;
    case 1004:
    case 1006:
        if (controller_ && code == CBN_SELCHANGE) {
            controller_->onUnitChanged(id);
            return 1;
        }
        return 0;
    default:
        if (controller_ && id >= kFirstAnchor && id <= kLastAnchor && code == BN_CLICKED) {
            controller_->onAnchorClicked(id);
            return 1;
        }
        return 0;
    }
}

INT_PTR TpWin32CanvasSizeDialog::onDrawItem(DRAWITEMSTRUCT* item) {
    if (!item || static_cast<int32_t>(item->CtlID) < kFirstAnchor ||
        static_cast<int32_t>(item->CtlID) > kLastAnchor)
        return 0;
    // Without a controller the code is 5: a button face with no arrow.
    const int32_t code =
        controller_ ? controller_->arrowCode(static_cast<int32_t>(item->CtlID) - kFirstAnchor) : 5;
    HBRUSH brush = GetSysColorBrush(code == 0 ? COLOR_WINDOW : COLOR_3DFACE);
    HGDIOBJ oldBrush = SelectObject(item->hDC, brush);
    Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right,
              item->rcItem.bottom);
    // The DC gets its own brush back. System colour brushes belong to Windows and are not deleted.
    SelectObject(item->hDC, oldBrush);
    if (Gdiplus::Bitmap* picture = arrowPicture(code)) {
        const int32_t width = item->rcItem.right - item->rcItem.left;
        const int32_t height = item->rcItem.bottom - item->rcItem.top;
        const int32_t w = static_cast<int32_t>(picture->GetWidth());
        const int32_t h = static_cast<int32_t>(picture->GetHeight());
        Gdiplus::Graphics graphics(item->hDC);
        // Centred: a picture 24 wide in a cell 40 wide starts 8 in, and a larger one hangs over
        // both sides evenly. Passing w and h draws it pixel for pixel; otherwise GDI+ would scale
        // it by its stored resolution.
        graphics.DrawImage(picture, item->rcItem.left + ((width - w) >> 1),
                           item->rcItem.top + ((height - h) >> 1), w, h);
    }
    return TRUE;
}
