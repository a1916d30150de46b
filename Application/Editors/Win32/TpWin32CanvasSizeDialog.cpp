#include "Application/Editors/Win32/TpWin32CanvasSizeDialog.h"

#include "Application/Editors/Win32/TpSizeDialogButtons.h"
#include "Application/Editors/Win32/TpWinCanvasSizeController.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"

namespace {

constexpr int32_t kFirstAnchor = 1008;
constexpr int32_t kLastAnchor = 1016;

} // namespace

TpWin32CanvasSizeDialog::TpWin32CanvasSizeDialog(TpWinCanvasSizeController* controller)
    : controller_(controller) {}

TpWin32CanvasSizeDialog::~TpWin32CanvasSizeDialog() = default;

bool TpWin32CanvasSizeDialog::run(HWND parent) {
    return doModal(kTemplateId, parent) == IDOK;
}

INT_PTR TpWin32CanvasSizeDialog::onInitDialog() {
    // Square cells, neighbours sharing their one-pixel border.
    RECT first;
    if (HWND item = getItem(kFirstAnchor); item && getItemRect(item, first)) {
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
    if (answerSizeDialogButton(getHwnd(), controller_, id))
        return 1;
    switch (id) {
    case 1003:
    case 1005:
        if (!controller_)
            return 0;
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
    const int32_t code =
        controller_ ? controller_->arrowCode(static_cast<int32_t>(item->CtlID) - kFirstAnchor) : 5;
    HBRUSH brush = GetSysColorBrush(code == 0 ? COLOR_WINDOW : COLOR_3DFACE);
    HGDIOBJ oldBrush = SelectObject(item->hDC, brush);
    Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right,
              item->rcItem.bottom);
    SelectObject(item->hDC, oldBrush);
    return TRUE;
}
