/*
 * Turns a toolkit cursor's description into a Win32 cursor handle, shows it and puts the replaced
 * one back. WinCursor passes the description to a WinLoadedCursor, made on first use, which owns
 * the handle where it has to be freed; WinCursor only borrows it. System shapes and .cur files
 * come straight from the system, while other files and images go through a GDI+ bitmap and
 * loadPicture. A load that yields a handle must come before apply, which otherwise does nothing.
 */
#include "Components/UI/Win32/ktUIWinCursor.h"

#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIImage.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"

#include <memory>

namespace ktUI {

namespace {

LPCWSTR systemCursorId(int kind) {
    switch (kind) {
    case Cursor::Arrow:
        return IDC_ARROW;
    case Cursor::Cross:
        return IDC_CROSS;
    case Cursor::IBeam:
        return IDC_IBEAM;
    case Cursor::PointHand:
        return IDC_HAND;
    case Cursor::LeftRightResize:
        return IDC_SIZEWE;
    case Cursor::UpDownResize:
        return IDC_SIZENS;
    default:
        return nullptr;
    }
}

} // namespace

WinLoadedCursor::WinLoadedCursor() {
    (void)gdiplusStartup();
}

WinLoadedCursor::~WinLoadedCursor() {
    release();
    gdiplusShutdown();
}

// Handles from LoadCursorW are shared and must not be destroyed, so only owned ones are freed, by
// the call that fits how they were made. The fields return to the unowned state, so a second call
// does no harm.
void WinLoadedCursor::release() {
    if (handle_ && owned_) {
        if (kind_ == Kind::File)
            DestroyCursor(handle_);
        else
            DestroyIcon(reinterpret_cast<HICON>(handle_));
    }
    handle_ = nullptr;
    owned_ = false;
    kind_ = Kind::Shared;
}

bool WinLoadedCursor::load(Cursor& cursor) {
    const int kind = cursor.kind();
    if (kind != Cursor::FromFile && kind != Cursor::FromImage) {
        release();
        handle_ = LoadCursorW(nullptr, systemCursorId(kind));
        return true;
    }
    if (kind == Cursor::FromFile) {
        const ktOS::Filename name(cursor.fileName());
        ktString::IString extension = name.extension();
        if (extension.toLower() == ktString::IString(u"cur")) {
            release();
            if (ktOS::exists(name)) {
                // A cursor read from a file belongs to whoever read it.
                handle_ = LoadCursorFromFileW(cursor.fileName().asWChar());
                owned_ = handle_ != nullptr;
                kind_ = Kind::File;
            } else {
                handle_ = LoadCursorW(GetModuleHandleW(nullptr), cursor.fileName().asWChar());
            }
            // True even when the handle is null; WinCursor::load tests the handle itself.
            return true;
        }
        std::unique_ptr<Gdiplus::Bitmap> bitmap(
            loadImageFromResource(cursor.fileName().asWChar(), nullptr, nullptr));
        if (!bitmap) {
            bitmap.reset(new Gdiplus::Bitmap(cursor.fileName().asWChar(), FALSE));
            // The constructor yields an object even when the file cannot be read, so the status
            // has to be asked.
            if (bitmap->GetLastStatus() != Gdiplus::Ok)
                bitmap.reset();
        }
        // Returning before release leaves the earlier handle in place here, though WinCursor::load
        // then sets its own current_ to null.
        if (!bitmap)
            return false;
        return loadPicture(cursor, bitmap.get());
    }
    Image* image = cursor.image();
    if (!image || !image->ilImage())
        return false;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(image->ilImage(), false));
    if (!bitmap)
        return false;
    return loadPicture(cursor, bitmap.get());
}

bool WinLoadedCursor::loadPicture(Cursor& cursor, void* bitmapPointer) {
    auto* bitmap = static_cast<Gdiplus::Bitmap*>(bitmapPointer);
    cursor.setSize({double(bitmap->GetWidth()), double(bitmap->GetHeight())});
    release();
    HICON icon = nullptr;
    if (bitmap->GetHICON(&icon) != Gdiplus::Ok || !icon)
        return false;
    ICONINFO info;
    const bool read = GetIconInfo(icon, &info);
    DestroyIcon(icon);
    if (!read)
        return false;
    // GetHICON makes an icon, which has no hot spot of its own choosing; rebuilding it with fIcon
    // FALSE makes a cursor that uses the two hot spot fields.
    info.fIcon = FALSE;
    info.xHotspot = DWORD(int(cursor.hotspot().x));
    info.yHotspot = DWORD(int(cursor.hotspot().y));
    HICON made = CreateIconIndirect(&info);
    // GetIconInfo hands out copies of the bitmaps, and CreateIconIndirect copies them again, so
    // these are freed whether or not the cursor was made.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    handle_ = reinterpret_cast<HCURSOR>(made);
    owned_ = made != nullptr;
    kind_ = Kind::Icon;
    return made != nullptr;
}

WinCursor::WinCursor(Cursor* cursor) : ToolkitCursorImpl(cursor) {}

WinCursor::~WinCursor() = default;

bool WinCursor::load() {
    if (cursor()) {
        if (!loaded_)
            loaded_ = std::make_unique<WinLoadedCursor>();
        current_ = loaded_->load(*cursor()) ? loaded_->handle() : nullptr;
    }
    return current_ != nullptr;
}

void WinCursor::apply() {
    if (!current_)
        return;
    HCURSOR shown = SetCursor(current_);
    // Applying twice in a row gets our own cursor back from SetCursor; storing it would lose the
    // one that restore must bring back.
    if (shown != current_)
        previous_ = shown;
}

void WinCursor::restore() {
    if (!previous_)
        return;
    SetCursor(previous_);
    previous_ = nullptr;
    // After a restore, apply does nothing until load has run again.
    current_ = nullptr;
}

} // namespace ktUI
