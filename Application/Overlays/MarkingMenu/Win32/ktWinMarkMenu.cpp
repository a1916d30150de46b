/*
 * Supplies the Windows side of a marking menu: its item types, the centre image and the popup run.
 * The two centre bitmaps are shared by all menus of the process, while popup places one menu on
 * the desktop and hands it to a ktWinMarkPopup that lives for that call.
 */
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"

#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkTextItem.h"
#include "Application/Overlays/MarkingMenu/ktMarkRender.h"

#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Monitors.h"

namespace {

Gdiplus::Bitmap* gCentreNormal = nullptr;
Gdiplus::Bitmap* gCentreHighlighted = nullptr;

} // namespace

void ktWinMarkMenu::setCentreImages(const ktString::IString& normalName,
                                    const ktString::IString& highlightedName) {
    delete gCentreNormal;
    delete gCentreHighlighted;
    gCentreNormal = ktWinMarkImageItem::loadImage(normalName);
    gCentreHighlighted = ktWinMarkImageItem::loadImage(highlightedName);
}

ktMarkImageItem* ktWinMarkMenu::createImageItem() {
    return new ktWinMarkImageItem;
}

ktMarkTextItem* ktWinMarkMenu::createTextItem() {
    return new ktWinMarkTextItem;
}

bool ktWinMarkMenu::drawCentreImage(ktMarkRender& render, bool highlighted) {
    // Without a highlighted bitmap the normal one is drawn instead; false tells the caller that
    // nothing was drawn.
    if (highlighted && gCentreHighlighted) {
        render.drawImage(gCentreHighlighted, 0.0f, 0.0f);
        return true;
    }
    if (gCentreNormal) {
        render.drawImage(gCentreNormal, 0.0f, 0.0f);
        return true;
    }
    return false;
}

int ktWinMarkMenu::popup(float x, float y, bool showOnClick) {
    // The virtual screen spans all monitors, and its origin is negative when one lies left of or
    // above the primary.
    const float vx = static_cast<float>(GetSystemMetrics(SM_XVIRTUALSCREEN));
    const float vy = static_cast<float>(GetSystemMetrics(SM_YVIRTUALSCREEN));
    const float vw = static_cast<float>(GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const float vh = static_cast<float>(GetSystemMetrics(SM_CYVIRTUALSCREEN));
    float top, left, bottom, right;
    bounds(&top, &left, &bottom, &right);
    if (clampToScreen) {
        // The bounds are offsets from the menu's centre. With vx 0, x 30 and left -80 the edge
        // would be at -50, so x moves by 50 to 80.
        if (x + left < vx)
            x += vx - (x + left);
        else if (x + right > vx + vw)
            x -= (x + right) - (vx + vw);
        // Offsets count upwards but screen y downwards, hence the subtraction: y 20 with top 80
        // gives -60, so y becomes 80.
        if (y - top < vy)
            y += vy - (y - top);
        else if (y - bottom > vy + vh)
            y -= (y - bottom) - (vy + vh);
    }
    // Cleared before the run so that an earlier popup's result does not carry over.
    endedOnSecondPress_ = false;
    ktWinMarkPopup run(static_cast<int>(x), static_cast<int>(y), showOnClick);
    return run.run(this);
}
