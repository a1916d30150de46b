/*
 * Shows numbers handed in by the controller as formatted text, and passes the update button and
 * the requests to close back to it. The window keeps no figures of its own, and both Escape and
 * the close box hide it rather than destroy it.
 */
#include "Application/Dialogs/Win32/TpWin32PaintCoreInfoDialog.h"

#include "Application/Dialogs/TpPaintCoreInfoController.h"

#include <cstdio>

using ktString::IString;

TpWin32PaintCoreInfoDialog::TpWin32PaintCoreInfoDialog(TpPaintCoreInfoController* controller)
    : controller_(controller) {}

INT_PTR TpWin32PaintCoreInfoDialog::onCommand(int32_t code, int32_t id) {
    if (id == kForceUpdate && code == BN_CLICKED) {
        if (controller_)
            controller_->refresh();
        return 1;
    }
    if (id == IDCANCEL) {
        // Escape, like the close box, only hides the window.
        if (controller_)
            controller_->hide();
        return 1;
    }
    return 0;
}

INT_PTR TpWin32PaintCoreInfoDialog::onClose() {
    if (controller_)
        controller_->hide();
    return 1;
}

void TpWin32PaintCoreInfoDialog::setPercent(int32_t id, float percent) {
    char text[64];
    // The value is already a percentage and is not scaled: 12.34 shows as "12.3%".
    std::snprintf(text, sizeof text, "%.1f%%", double(percent));
    setItemText(id, IString(text, ktString::UTF8));
}

void TpWin32PaintCoreInfoDialog::setCount(int32_t id, uint32_t value) {
    setItemInt(id, value);
}

void TpWin32PaintCoreInfoDialog::setKilobytes(int32_t id, uint32_t kilobytes) {
    char text[32];
    // The largest 32-bit value gives ten digits and the K, which fits the buffer.
    std::snprintf(text, sizeof text, "%uK", kilobytes);
    setItemText(id, IString(text, ktString::UTF8));
}
