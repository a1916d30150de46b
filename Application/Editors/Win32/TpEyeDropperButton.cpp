/*
 * Keeps a button's check mark and its bitmap in step, with the control itself holding the on/off
 * state. `attach` has to come first: until an item is stored, `setOn` does nothing and `isOn`
 * answers false. The bitmaps come from one function-local static that `attach`, `setOn` and
 * `pictureSize` share.
 */
#include "Application/Editors/Win32/TpEyeDropperButton.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"

namespace {

struct EyeDropperPictures {
    HBITMAP normal = nullptr;
    HBITMAP over = nullptr;
};

const EyeDropperPictures& eyeDropperPictures() {
    // Runs at the first use and its result stays for the process: if there is no resource manager
    // at that moment, both handles stay null and are not looked up again.
    static const EyeDropperPictures pictures = [] {
        EyeDropperPictures p;
        if (ktWinResourceManager* resources = ktWinResourceManager::fromInstance()) {
            p.normal = resources->loadDataHBITMAP(ktString::IString(u"eyeDropper.png"));
            p.over = resources->loadDataHBITMAP(ktString::IString(u"eyeDropper_over.png"));
        }
        return p;
    }();
    return pictures;
}

} // namespace

void TpEyeDropperButton::attach(HWND item) {
    item_ = item;
    if (item_)
        SendMessageW(item_, BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(eyeDropperPictures().normal));
}

void TpEyeDropperButton::setOn(bool on) {
    if (!item_)
        return;
    const EyeDropperPictures& pictures = eyeDropperPictures();
    if (on) {
        SendMessageW(item_, BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(item_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pictures.over));
    } else {
        SendMessageW(item_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pictures.normal));
        SendMessageW(item_, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

bool TpEyeDropperButton::isOn() const {
    return item_ && SendMessageW(item_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

SIZE TpEyeDropperButton::pictureSize() {
    SIZE size{24, 24};
    if (HBITMAP normal = eyeDropperPictures().normal) {
        BITMAP bm{};
        if (GetObjectW(normal, sizeof bm, &bm)) {
            size.cx = bm.bmWidth;
            // A negative height, say -24, counts as 24, so the layout gets a positive size.
            size.cy = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
        }
    }
    return size;
}
